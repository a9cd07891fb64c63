/*
 * Draws the colour texture of a render target as one tinted, square-cornered rectangle and
 * registers the fields that data files may set, the target not being among them.
 */
#include "platform/ui/RawImage.h"

#include "platform/core/Reflect.h"
#include "platform/render/RenderTarget.h"
#include "platform/ui/UiDraw.h"

namespace bw {

void RawImage::Append(UiDrawContext& ctx) {
    if (!_target || !_target->Ready()) return;
    // Render targets are drawn bottom row first, so v already runs up.
    UiRect uv{Vec2(UvRect.x, UvRect.y), Vec2(UvRect.x + UvRect.z, UvRect.y + UvRect.w)};
    // The texture name is read on each append, not stored, so a newly set target shows in the next
    // mesh.
    ctx.Mesh.AddRect(ctx.Place.ToCanvas, ctx.Place.Rect, UiLinear(DrawColor()), 0.0f,
                     {UiTextureKind::Gl, _target->ColorTexture()}, uv);
}

void RawImage::Register() {
    Registry::Global()
        .Component<RawImage>("RawImage")
        .Base("Graphic")
        .Field("Color", &RawImage::Color)
        .Field("RaycastTarget", &RawImage::RaycastTarget)
        .Field("UvRect", &RawImage::UvRect);
}

} // namespace bw
