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
    UiPlacement Place;                        // the element's rectangle and its map to canvas units
    std::function<unsigned(Texture&)> TextureName; // GL name of a texture asset (uploads on first use)
};

// A designer colour (sRGB RGBA) as the UI shader blends it (linear RGB, same alpha).
Vec4 UiLinear(Color srgb);

} // namespace bw
