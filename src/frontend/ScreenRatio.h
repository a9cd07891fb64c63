// The tall-screen test shared by TransformHelper and CanvasHelper: a screen is
// tall when its height / width, computed in 32-bit floats from the pixel size,
// is at least 1.9f. Landscape screens (ratio below 1) are never tall.
#pragma once

#include "platform/core/Math.h"

namespace bladewheel {

// Height / width from which a screen counts as tall (the float nearest 1.9).
constexpr float TallScreenRatio = 1.9f;

// Screen height / width as a 32-bit float division of the pixel sizes; 0 for a
// screen without width (a minimised window), which then never counts as tall.
inline float ScreenRatio(bw::IVec2 sizePx) {
    if (sizePx.x <= 0) return 0.0f;
    const float h = float(sizePx.y);
    const float w = float(sizePx.x);
    return h / w;
}

// Whether a screen of this height / width ratio is tall.
inline bool IsTallRatio(float ratio) { return ratio >= TallScreenRatio; }

} // namespace bladewheel
