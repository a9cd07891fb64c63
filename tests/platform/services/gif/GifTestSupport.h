// Helpers for the GIF recorder tests: a moving test pattern, a full decoder that composites
// the frames of a written file as a viewer shows them, and image comparison.
#pragma once

#include "platform/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace bw::test {

struct DecodedGif {
    int Width = 0;                           // logical screen, pixels
    int Height = 0;                          // pixels
    bool Loops = false;                      // NETSCAPE2.0 loop extension present
    std::vector<int> Delays;                 // per frame, centiseconds
    std::vector<std::vector<uint8_t>> Shown; // per frame, the RGBA screen after drawing it
};

// Decodes path with DGifSlurp and composites every frame (disposal "leave in place").
Result<DecodedGif> DecodeGif(const std::filesystem::path& path);

// A width x height RGBA frame: a soft gradient, a bar sweeping across with frame and a
// numbered block pattern, so that frames are easy to tell apart after downscaling.
std::vector<uint8_t> TestPattern(int width, int height, int frame);

// A picture with thousands of colours: a static gradient backdrop, a spinning textured disc
// and a slowly drifting soft glow, so that most changes between frames are small.
std::vector<uint8_t> RichPattern(int width, int height, int frame);

// Fraction of pixels (0..1) whose largest channel error exceeds limit.
double FractionOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int limit);

// Random RGBA noise, the worst case for compression.
std::vector<uint8_t> NoiseFrame(int width, int height, uint32_t seed);

// Mean absolute difference per RGB channel of two RGBA images of the same size (0..255).
double MeanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The frame the recorder keeps for source frame: pattern downscaled to the clip width.
std::vector<uint8_t> ExpectedClipFrame(const std::vector<uint8_t>& source, int width, int height, int clipWidth,
                                       int& clipHeight);

} // namespace bw::test
