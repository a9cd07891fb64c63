// Area-averaging downscale of captured RGBA frames to the clip size, on the encoder thread.
// Each output pixel is the coverage-weighted mean of the source pixels under it (exact for
// any ratio, not only whole ones); bottom-up sources (GL read-back) come out top-down.
// Output alpha is always 255: a captured screen has no meaningful alpha.
#pragma once

#include <cstdint>
#include <vector>

namespace bw {

struct GifSize {
    int Width = 0;  // pixels
    int Height = 0; // pixels
};

// The clip size for a source of sourceWidth x sourceHeight: width clipWidth (never upscaled), height by aspect.
GifSize GifClipSize(int sourceWidth, int sourceHeight, int clipWidth);

// Resamples src (sourceWidth x sourceHeight RGBA, rows top-down unless bottomUp) into dst (width x height RGBA).
void GifDownscale(const uint8_t* src, int sourceWidth, int sourceHeight, bool bottomUp, uint8_t* dst, int width,
                  int height);

} // namespace bw
