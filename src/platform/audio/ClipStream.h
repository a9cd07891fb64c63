// ClipStream: decoding of a long clip in blocks while it plays, so that music
// is never held as decoded samples. A streamed AudioClip keeps its file's
// bytes (Ogg Vorbis, or the 16-bit or float PCM of a WAV file) and each voice
// that plays it gets a stream of its own, opened on the game thread (opening
// allocates) and read on the audio thread (reading neither allocates, locks
// nor logs). Streams produce the mixer's format: interleaved stereo 32-bit
// float at 48 kHz; mono files play on both sides.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Result.h"

namespace bw {

class ClipStream {
public:
    virtual ~ClipStream() = default;
    // Decodes up to frames stereo frames into out; returns how many it wrote
    // (fewer only at the end of the clip, or where a damaged file stops).
    virtual int Read(float* out, int frames) = 0;
    // Goes back to the first frame (loops).
    virtual void Rewind() = 0;
};

// The encoded bytes of a streamed clip, shared by its clip and every stream of it.
struct EncodedClip {
    enum class Codec : uint8_t { Vorbis, Pcm16, Float32 };
    Codec Kind = Codec::Vorbis;
    std::vector<unsigned char> Bytes; // the whole file
    size_t DataOffset = 0;            // PCM: where the samples start in Bytes
    int Channels = 2;
    int Rate = 48000;   // Hz
    int64_t Frames = 0; // length in frames at Rate
};

// Reads the header of a WAV file with 16-bit or float PCM samples; fails with
// ErrorCode::Unavailable for any other WAV encoding (decoded whole instead) and
// with ParseError for a damaged or cut-off file. Errors name relPath.
Result<std::shared_ptr<EncodedClip>> ParseStreamableWav(std::vector<unsigned char>& bytes, const std::string& relPath);
// Opens an Ogg Vorbis file for streaming; fails with ParseError naming relPath.
// Both take bytes over (leaving it empty) only when they succeed.
Result<std::shared_ptr<EncodedClip>> ParseStreamableVorbis(std::vector<unsigned char>& bytes,
                                                           const std::string& relPath);

// A fresh stream at the clip's start; null when the decoder cannot open (out of memory).
std::unique_ptr<ClipStream> OpenClipStream(std::shared_ptr<const EncodedClip> clip);

} // namespace bw
