// The encoding half of the GIF recorder: downscales captured frames to the clip size, encodes
// each into a compressed GIF frame with its own palette, keeps the newest in a bounded ring
// (GifClip) and writes the ring out as a file. It runs wherever the recorder puts it: the
// recorder's worker thread, in slices on the game thread, or alone in the browser's Web Worker
// (a program of its own), so the same frames give the same file whichever it is.
// Not thread-safe: its owner calls it from one thread at a time.
#pragma once

#include "platform/core/Result.h"
#include "platform/services/gif/GifFrameEncoder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class GifClip;

struct GifClipDef {
    int Width = 270;            // clip width, pixels (1..4096); the height follows the frames' aspect
    int Fps = 15;               // frames per second the clip plays at (1..50)
    float Seconds = 10;         // recorded time kept, seconds
    size_t MaxBytes = 16 << 20; // memory for the held clip (compressed frames and base image), bytes
    GifEncoderSettings Encoder; // palette quality, dithering and change detection
};

class GifClipEncoder {
public:
    explicit GifClipEncoder(const GifClipDef& def);
    ~GifClipEncoder();
    GifClipEncoder(const GifClipEncoder&) = delete;
    GifClipEncoder& operator=(const GifClipEncoder&) = delete;

    // Empties the clip; the next frame starts it again.
    void Reset();
    // Adds one width x height RGBA frame (rows bottom-up when bottomUp) as the clip's newest.
    // A frame of another size than the clip's starts the clip again with it. False (logged)
    // when it could not be encoded: the clip starts again.
    bool AddFrame(const uint8_t* rgba, int width, int height, bool bottomUp);
    // Writes the clip to folder/<stem>.gif (or the first free <stem>-N.gif). Unavailable when
    // nothing has been recorded; logged either way.
    Result<std::filesystem::path> Write(const std::filesystem::path& folder, const std::string& stem);

    // Frames held now and the memory they take, bytes.
    size_t HeldFrames() const;
    size_t Bytes() const;

private:
    GifClipDef _def;
    std::unique_ptr<GifFrameEncoder> _encoder;
    std::unique_ptr<GifClip> _clip;
    std::vector<uint8_t> _scaled; // a larger frame scaled to the clip's size (none for clip-size frames)
};

} // namespace bw
