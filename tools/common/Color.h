// Colour helpers shared by the generators: designers' sRGB hex colours, their
// linear values (vertex colours are linear RGB) and simple mixing.
#pragma once

#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>

namespace bw::tools {

// sRGB component (0..1) to linear light.
inline float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Linear light component (0..1) to sRGB.
inline float LinearToSrgb(float c) {
    c = glm::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// 0xRRGGBB as an sRGB colour with alpha 1 (for painting textures).
inline glm::vec4 Srgb(uint32_t hex, float alpha = 1.0f) {
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
            static_cast<float>(hex & 0xFF) / 255.0f, alpha};
}

// 0xRRGGBB as a linear colour with alpha 1 (for COLOR_0).
inline glm::vec4 Linear(uint32_t hex) {
    glm::vec4 s = Srgb(hex);
    return {SrgbToLinear(s.r), SrgbToLinear(s.g), SrgbToLinear(s.b), 1.0f};
}

} // namespace bw::tools
