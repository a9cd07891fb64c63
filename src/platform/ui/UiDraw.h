// UiDraw: what a Graphic gets when it adds itself to its canvas's mesh: the
// mesh, the shared glyph atlas, its placement, and how to turn a texture asset
// into a GL texture name (0 when there is no GL context, e.g. in benchmarks).
#pragma once

#include <functional>

#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiMesh.h"

namespace bw {

class Texture;

struct UiDrawContext {
    UiMesh& Mesh;
    GlyphAtlas& Atlas;
    UiPlacement Place;                             // the element's rectangle and its map to canvas units
    std::function<unsigned(Texture&)> TextureName; // GL name of a texture asset (uploads on first use)
};

// A designer colour (sRGB RGBA) as the UI shader blends it (linear RGB, same alpha).
Vec4 UiLinear(Color srgb);

// Whether the running engine draws the UI in high contrast (Accessibility).
bool UiHighContrast();
// High contrast: a panel's or button's colour, darkened to a quarter and made
// nearly opaque, so that the scene behind shows through no more than a hint.
Color HighContrastBackdrop(Color srgb);
// High contrast: a text's colour, taken most of the way to white.
Color HighContrastInk(Color srgb);

} // namespace bw
