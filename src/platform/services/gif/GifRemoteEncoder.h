// An encoder for the GIF recorder that runs outside the game's thread and memory: in the
// browser, a Web Worker running the same clip encoder (GifClipEncoder) as a program of its
// own, so that capturing costs the game's frame only a copy of each small frame. The recorder
// sends it its jobs in order from the game thread and collects the replies in its Pump.
// Implemented by a backend (the browser's is WebGifWorker); the recorder owns it.
#pragma once

#include "platform/core/Result.h"
#include "platform/services/gif/GifClipEncoder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bw {

struct GifRemoteReply {
    enum class Kind {
        Frame,  // a frame was taken in (Ok: encoded and kept; else the clip started again)
        Shared, // a share finished: File is the written file (in this program's files), or Error
        Failed, // the encoder is gone (Error says why); nothing more will come from it
    };
    Kind What = Kind::Frame;
    bool Ok = true;                 // Frame
    std::filesystem::path File{};   // Shared, when written
    std::string Error{};            // Shared when not written, Failed
    ErrorCode Code = ErrorCode::Io; // Shared when not written (Unavailable: nothing recorded yet)
    size_t HeldFrames = 0;          // frames in the clip after this job
    size_t ClipBytes = 0;           // the clip's memory after this job, bytes
};

class GifRemoteEncoder {
public:
    virtual ~GifRemoteEncoder() = default;
    // Starts the encoder for clips of this shape; called once, before any other call. False
    // when it cannot start (the recorder then encodes on its own).
    virtual bool Start(const GifClipDef& def) = 0;
    // Empties the clip.
    virtual void Reset() = 0;
    // Sends one width x height RGBA frame (rows bottom-up when bottomUp); the pixels are
    // copied before it returns.
    virtual void Frame(const uint8_t* rgba, int width, int height, bool bottomUp) = 0;
    // Asks for the clip as folder/<stem>.gif (or the first free <stem>-N.gif).
    virtual void Share(const std::filesystem::path& folder, const std::string& stem) = 0;
    // The replies that have arrived since the last call, in the order of their jobs.
    virtual std::vector<GifRemoteReply> Poll() = 0;
};

} // namespace bw
