/*
 * Turns designer colours into the linear values that UI vertices carry, and holds the
 * high-contrast recolourings with the flag for them.
 */
#include "platform/ui/UiDraw.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/render/ColorSpace.h"

namespace bw {

Vec4 UiLinear(Color srgb) { return SrgbToLinear(glm::clamp(srgb, Vec4(0.0f), Vec4(1.0f))); }

bool UiHighContrast() { return Engine::Exists() && Engine::Get().GetAccessibility().HighContrast; }

Color HighContrastBackdrop(Color c) {
    // Raising alpha to 0.9 would make an invisible panel appear.
    if (c.a <= 0.0f) return c;
    return {c.r * 0.25f, c.g * 0.25f, c.b * 0.25f, std::max(c.a, 0.9f)};
}

Color HighContrastInk(Color c) { return {glm::mix(Vec3(c), Vec3(1.0f), 0.6f), c.a}; }

} // namespace bw
