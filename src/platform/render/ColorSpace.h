// ColorSpace: sRGB <-> linear light conversions for colours given by designers.
#pragma once

#include <cmath>

#include "platform/core/Math.h"

namespace bw {

// One sRGB component (0..1) in linear light.
inline float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
// One linear component (0..1) encoded as sRGB.
inline float LinearToSrgb(float c) {
    c = glm::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
// An sRGB RGBA colour in linear light (alpha unchanged).
inline Color SrgbToLinear(Color c) { return {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b), c.a}; }
inline Color LinearToSrgb(Color c) { return {LinearToSrgb(c.r), LinearToSrgb(c.g), LinearToSrgb(c.b), c.a}; }

} // namespace bw
