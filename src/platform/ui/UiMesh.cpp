/*
 * Collects quads into shared vertex and index lists, cut into batches by texture. AddRect and
 * AddGlyph drop what would be invisible, call Use to settle the batch, then Quad to append. That
 * order matters, because Quad counts its indices on the last batch and needs one to exist.
 */
#include "platform/ui/UiMesh.h"

namespace bw {

void UiMesh::Clear() {
    _vertices.clear();
    _indices.clear();
    _batches.clear();
}

void UiMesh::Use(UiTexture texture) {
    if (!_batches.empty()) {
        UiBatch& open = _batches.back();
        if (texture.Kind == UiTextureKind::None || open.Texture == texture) return;
        // Solid quads ignore the texture, so a panel followed by atlas text stays one batch, now
        // marked Atlas.
        if (open.Texture.Kind == UiTextureKind::None) { // only solid quads so far: adopt the texture
            open.Texture = texture;
            return;
        }
    }
    _batches.push_back({texture, uint32_t(_indices.size()), 0});
}

void UiMesh::Quad(const UiVertex (&v)[4]) {
    auto base = uint32_t(_vertices.size());
    _vertices.insert(_vertices.end(), v, v + 4);
    // Two triangles share the diagonal from corner 0 to corner 2.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) _indices.push_back(base + i);
    _batches.back().IndexCount += 6;
}

void UiMesh::AddRect(const Affine2& m, const UiRect& rect, Vec4 color, float radius, UiTexture texture, UiRect uv) {
    if (rect.Width() <= 0.0f || rect.Height() <= 0.0f || color.a <= 0.0f) return;
    Use(texture);
    Vec2 half = rect.Size() * 0.5f;
    Vec2 centre = rect.Center();
    // A radius cannot exceed half the shorter side: 30 on a 100 x 20 rectangle becomes 10.
    float r = std::min(radius, std::min(half.x, half.y));
    float mode = texture.Kind == UiTextureKind::None ? ModeSolid : ModeTextured;
    Vec4 shape(half, r, mode);
    // Corners counter-clockwise from the lower-left; v runs up the image.
    const Vec2 corners[4] = {rect.Min, {rect.Max.x, rect.Min.y}, rect.Max, {rect.Min.x, rect.Max.y}};
    const Vec2 uvs[4] = {uv.Min, {uv.Max.x, uv.Min.y}, uv.Max, {uv.Min.x, uv.Max.y}};
    UiVertex v[4];
    // Only the position is mapped by m; the local offset stays in element units, matching the half
    // size and radius in shape.
    for (int i = 0; i < 4; ++i) v[i] = {Apply(m, corners[i]), uvs[i], color, corners[i] - centre, shape};
    Quad(v);
}

void UiMesh::AddGlyph(const Affine2& m, const UiRect& box, const UiRect& uv, Vec4 color, float edge) {
    if (color.a <= 0.0f) return;
    Use({UiTextureKind::Atlas, 0});
    // Atlas rows run down the image: the box's top edge samples uv.Min.y.
    const Vec2 corners[4] = {box.Min, {box.Max.x, box.Min.y}, box.Max, {box.Min.x, box.Max.y}};
    const Vec2 uvs[4] = {{uv.Min.x, uv.Max.y}, uv.Max, {uv.Max.x, uv.Min.y}, uv.Min};
    Vec4 shape(0.0f, 0.0f, 0.0f, edge);
    UiVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {Apply(m, corners[i]), uvs[i], color, Vec2(0.0f), shape};
    Quad(v);
}

} // namespace bw
