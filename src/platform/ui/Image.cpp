#include "platform/ui/Image.h"

#include "platform/render/Texture.h"
#include "platform/ui/UiDraw.h"

namespace bw {

void Image::Append(UiDrawContext& ctx) {
    UiTexture texture;
    // Texture rows run top-down (v 0 at the top); UvRect is given y up.
    UiRect uv{Vec2(UvRect.x, 1.0f - UvRect.y), Vec2(UvRect.x + UvRect.z, 1.0f - (UvRect.y + UvRect.w))};
    if (Texture) {
        unsigned name = ctx.TextureName ? ctx.TextureName(*Texture) : 0;
        if (!name) return; // the colour alone would show a box where a picture belongs
        texture = {UiTextureKind::Gl, name};
    }
    const bool backdrop = !Texture && !KeepInHighContrast && UiHighContrast();
    const bw::Color color = backdrop ? HighContrastBackdrop(DrawColor()) : DrawColor();
    ctx.Mesh.AddRect(ctx.Place.ToCanvas, ctx.Place.Rect, UiLinear(color), CornerRadius, texture, uv);
}

void Image::Register() {
    Registry::Global()
        .Component<Image>("Image")
        .Base("Graphic")
        .Field("Color", &Image::Color)
        .Field("RaycastTarget", &Image::RaycastTarget)
        .Field("Texture", &Image::Texture)
        .Field("UvRect", &Image::UvRect)
        .Field("CornerRadius", &Image::CornerRadius)
        .Field("KeepInHighContrast", &Image::KeepInHighContrast);
}

} // namespace bw
