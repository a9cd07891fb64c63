// UiMesh: the triangles of one canvas for one frame, built on the CPU and
// drawn by the UI renderer in a few batches. Every quad carries what the one
// UI shader needs to draw it: a rounded rectangle (its half size, corner radius
// and the fragment's position relative to its centre, for an anti-aliased
// distance-field edge), a texture sample, or a glyph's distance field with an
// edge threshold (outlines use a lower one). Solid quads need no texture and
// join whatever batch is open, so a screen of coloured panels and text of one
// atlas is a single draw call. Colours are linear RGBA, straight alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/UiGeometry.h"

namespace bw {

struct UiVertex {
    Vec2 Position{0.0f}; // canvas units
    Vec2 Uv{0.0f};
    Vec4 Color{1.0f}; // linear RGBA
    Vec2 Local{0.0f}; // rectangles: position relative to the centre (element units)
    Vec4 Shape{0.0f}; // rectangles: half width, half height, radius, mode; glyphs: edge in w
};

// What a quad samples. Mode values in Shape.w: Solid and Textured for
// rectangles, or the glyph edge threshold (0..1) for distance-field text.
enum class UiTextureKind : uint8_t { None, Atlas, Gl };
struct UiTexture {
    UiTextureKind Kind = UiTextureKind::None;
    unsigned GlName = 0; // Gl: the texture name
    bool operator==(const UiTexture&) const = default;
};

struct UiBatch {
    UiTexture Texture;
    uint32_t FirstIndex = 0;
    uint32_t IndexCount = 0;
};

class UiMesh {
public:
    static constexpr float ModeSolid = -2.0f;
    static constexpr float ModeTextured = -1.0f;

    void Clear();
    // A rectangle (element units) mapped to canvas units by m; radius in element
    // units; texture None draws the colour alone.
    void AddRect(const Affine2& m, const UiRect& rect, Vec4 color, float radius, UiTexture texture = {},
                 UiRect uv = {Vec2(0.0f), Vec2(1.0f)});
    // A glyph box (element units) with its atlas texture coordinates and edge threshold.
    void AddGlyph(const Affine2& m, const UiRect& box, const UiRect& uv, Vec4 color, float edge);

    const std::vector<UiVertex>& Vertices() const { return _vertices; }
    const std::vector<uint32_t>& Indices() const { return _indices; }
    const std::vector<UiBatch>& Batches() const { return _batches; }
    bool Empty() const { return _indices.empty(); }

private:
    std::vector<UiVertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<UiBatch> _batches;

    void Use(UiTexture texture);
    void Quad(const UiVertex (&v)[4]);
};

} // namespace bw
