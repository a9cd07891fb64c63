// Face-texture brushes.
#include "TargetPaint.h"

#include "common/Color.h"
#include "common/Sdf.h"

namespace bw::tools::target {

Canvas FaceCanvas(uint32_t interior) {
    // The bounds match FaceUv: -Radius maps to 0 and Radius to 1. One pixel covers 1.44 / 512,
    // about 0.0028 metres.
    return Canvas(TextureSize, TextureSize, Srgb(interior), {-Radius, -Radius}, {Radius, Radius}, true);
}

// This covers everything within Radius + 0.03 of the centre, so parts that belong behind the head
// must be painted before it and facial details after it.
void PaintHead(Canvas& c, uint32_t face, uint32_t light, uint32_t outline) {
    // The outline reaches a little past the rim so the wall never samples the interior colour.
    Disc(c, {0.0f, 0.0f}, Radius + 0.03f, outline);
    const glm::vec4 base = Srgb(face), top = Srgb(light);
    c.Paint(
        [](glm::vec2 p) {
            return sdf::Circle(p, {0.0f, 0.0f}, Radius - 0.035f);
        },
        [base, top](glm::vec2 p) {
            // The factor is 0 at the bottom, 0.5 in the middle and 1 at the top. Squaring it gives
            // only 0.25 at the centre, which keeps the light colour near the top, and the x term
            // leans it to the right.
            float t = glm::clamp((p.y + 0.2f * p.x) / Radius * 0.5f + 0.5f, 0.0f, 1.0f);
            return glm::mix(base, top, t * t);
        },
        0.012f);
}

void Disc(Canvas& c, glm::vec2 at, float r, uint32_t hex, float alpha) {
    c.Paint([=](glm::vec2 p) { return sdf::Circle(p, at, r); }, Srgb(hex, alpha));
}

void Oval(Canvas& c, glm::vec2 at, glm::vec2 radii, float angle, uint32_t hex, float alpha) {
    c.Paint([=](glm::vec2 p) { return sdf::Ellipse(p, at, radii, angle); }, Srgb(hex, alpha));
}

void Shape(Canvas& c, const Polygon& poly, uint32_t hex, float alpha) {
    c.Paint([&poly](glm::vec2 p) { return sdf::PolygonShape(p, poly); }, Srgb(hex, alpha));
}

void Line(Canvas& c, const std::vector<glm::vec2>& pts, float halfWidth, uint32_t hex, float alpha) {
    c.Paint([&pts, halfWidth](glm::vec2 p) { return sdf::Stroke(p, pts, halfWidth); }, Srgb(hex, alpha));
}

void Curve(Canvas& c, glm::vec2 a, glm::vec2 control, glm::vec2 b, float halfWidth, uint32_t hex) {
    std::vector<glm::vec2> pts{a};
    AppendBezier(pts, a, control, b, 24);
    Line(c, pts, halfWidth, hex);
}

Polygon SlabOutline(const Feature& f, float grow) {
    Polygon ring = GrowPolygon(f.Core, f.CornerRadius + grow, 10);
    // This keeps points at least ClipDistance - 0.2 along ClipNormal, whereas the solid is cut at
    // ClipDistance itself. The paint therefore carries on underneath the head.
    if (f.ClipDistance > 0.0f) ring = ClipHalfPlane(ring, -f.ClipNormal, -f.ClipDistance + 0.2f);
    return ring;
}

void PaintSlab(Canvas& c, const Feature& f, uint32_t fill, uint32_t edge) {
    // The edge colour spills 0.02 past the footprint so the slab's upright sides do not pick up
    // the background. The fill stops at 80% of the bevel's width, leaving its outer part dark.
    Shape(c, SlabOutline(f, 0.02f), edge);
    Shape(c, SlabOutline(f, -f.Bevel * 0.8f), fill);
}

void RoundEye(Canvas& c, glm::vec2 at, glm::vec2 radii, uint32_t outline, uint32_t iris, uint32_t pupil,
              glm::vec2 pupilRadii, glm::vec2 look) {
    Oval(c, at, radii + glm::vec2(0.018f), 0.0f, outline);
    Oval(c, at, radii, 0.0f, iris);
    Oval(c, at + look, pupilRadii, 0.0f, pupil);
    // The highlights are placed relative to the shifted pupil, so they follow the look offset, but
    // their size depends on the smaller eye radius.
    Disc(c, at + look + glm::vec2(pupilRadii.x * 0.45f, pupilRadii.y * 0.5f), std::min(radii.x, radii.y) * 0.24f,
         0xFFFFFF);
    Disc(c, at + look + glm::vec2(-pupilRadii.x * 0.35f, -pupilRadii.y * 0.45f), std::min(radii.x, radii.y) * 0.1f,
         0xFFFFFF, 0.85f);
}

} // namespace bw::tools::target
