// Reads a compressed GIF frame back onto an RGBA image, as a GIF viewer would show it
// (transparent pixels keep what was there). The clip ring uses it to fold the frames it
// drops into its base image, so that the clip can always start with a whole picture.
#pragma once

#include "platform/core/Result.h"
#include "platform/services/gif/GifEncodedFrame.h"

#include <cstdint>
#include <vector>

namespace bw {

// Draws frame onto canvas (screenWidth x screenHeight RGBA); Corrupt if the block does not decode.
Result<void> GifOverlayFrame(const GifEncodedFrame& frame, int screenWidth, int screenHeight,
                             std::vector<uint8_t>& canvas);

} // namespace bw
