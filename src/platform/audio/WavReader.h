// WavReader: RIFF/WAVE files read without any library. Takes integer PCM of
// 8 (unsigned), 16, 24 and 32 bits and IEEE float of 32 and 64 bits, plain or
// in WAVE_FORMAT_EXTENSIBLE, at any channel count and rate (the clip loader
// then says which it plays). Chunks other than "fmt " and "data" (LIST, fact,
// cue, ...) are skipped, with the pad byte after an odd-sized one. A file that
// is cut off or malformed is refused with ParseError naming the file and what
// is wrong; an encoding it does not read (ADPCM, A-law, ...) with Unsupported.
// Nothing is ever read past the end of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace bw {

// The layout of a WAV file's samples.
struct WavInfo {
    enum class Encoding : uint8_t { Pcm, Float };
    Encoding Kind = Encoding::Pcm;
    int BitsPerSample = 16; // of one sample's container: 8, 16, 24 or 32 (PCM), 32 or 64 (float)
    int Channels = 1;
    int Rate = 48000;      // frames per second
    size_t DataOffset = 0; // where the first sample starts in the file's bytes
    int64_t Frames = 0;    // whole frames the data chunk holds

    size_t FrameBytes() const { return size_t(Channels) * size_t(BitsPerSample / 8); }
};

// Reads the header chunks of a WAV file up to its samples. Errors name relPath.
Result<WavInfo> ReadWavInfo(std::span<const unsigned char> bytes, const std::string& relPath);

// The file's samples as interleaved float, channels as in the file, integers
// scaled to [-1, 1). A non-finite or wild float sample (beyond +-4) becomes
// silence rather than noise. bytes and info must come from one ReadWavInfo.
std::vector<float> DecodeWavSamples(std::span<const unsigned char> bytes, const WavInfo& info);

} // namespace bw
