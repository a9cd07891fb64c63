/*
 * Turns one drawing routine into either pixels or SVG text. DrawIcon sends its shapes from back to
 * front to an IconPainter; the canvas version paints each one at once from a signed distance,
 * while the SVG version appends markup to two strings that Document joins at the end. IconCanvas
 * and IconSvg each set up a painter, run DrawIcon and return the result. The two painters have to
 * agree on what each call looks like, so a change to a shape in one usually needs its match in the
 * other. Placements must be pushed and popped in pairs.
 */
#include "images/IconArt.h"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "common/Color.h"
#include "common/Sdf.h"

namespace bw::tools {

namespace {

constexpr float Pi = 3.14159265f;

glm::vec4 Rgba(IconColour c) { return Srgb(c.Hex, c.Alpha); }

// Paints onto a Canvas with signed distances; placements map canvas points back into shape space.
class CanvasPainter : public IconPainter {
public:
    explicit CanvasPainter(Canvas& canvas) : _canvas(canvas) {}

    // The blend maps y from [-1, 1] to [0, 1], the same span as the SVG gradient, so a tile of
    // half size 0.96 runs from 0.02 to 0.98 of it.
    void Tile(float half, float radius, IconColour bottom, IconColour top) override {
        const glm::vec4 b = Rgba(bottom), t = Rgba(top);
        Fill(
            [=](glm::vec2 p) {
                return sdf::Box(p, {0.0f, 0.0f}, {half, half}, radius);
            },
            [=](glm::vec2 p) { return glm::mix(b, t, p.y * 0.5f + 0.5f); });
    }
    // The larger of two distances is the intersection of their shapes, which keeps the rays inside
    // the tile's rounded box.
    void Rays(glm::vec2 centre, int rays, float half, float radius, IconColour colour) override {
        Fill(
            [=](glm::vec2 p) {
                return std::max(sdf::Box(p, {0.0f, 0.0f}, {half, half}, radius), sdf::Sunburst(p, centre, rays));
            },
            colour);
    }
    void Circle(glm::vec2 centre, float radius, IconColour colour) override {
        Fill([=](glm::vec2 p) { return sdf::Circle(p, centre, radius); }, colour);
    }
    void Ellipse(glm::vec2 centre, glm::vec2 radii, IconColour colour, float feather) override {
        const glm::vec4 c = Rgba(colour);
        Fill([=](glm::vec2 p) { return sdf::Ellipse(p, centre, radii); }, [=](glm::vec2) { return c; }, feather);
    }
    void Sectors(glm::vec2 centre, float radius, int count, IconColour even, IconColour odd) override {
        const glm::vec4 e = Rgba(even), o = Rgba(odd);
        Fill([=](glm::vec2 p) { return sdf::Circle(p, centre, radius); },
             [=](glm::vec2 p) {
                 // The added full turn makes the angle positive, so the cast rounds down on both
                 // sides of angle 0. It also shifts the index by count, which keeps odd and even
                 // in place for an even count: with 8 sectors, -0.1 radians gives 7 and 0.1 gives
                 // 8.
                 float a = std::atan2(p.y - centre.y, p.x - centre.x) + 2.0f * Pi;
                 return static_cast<int>(a / (2.0f * Pi / count)) % 2 ? o : e;
             });
    }
    // Subtracting outset from the distance moves the edge outwards by that much and rounds the
    // convex corners.
    void Polygon(const std::vector<glm::vec2>& points, float outset, IconColour colour) override {
        Fill([=](glm::vec2 p) { return sdf::PolygonShape(p, points) - outset; }, colour);
    }
    void Box(glm::vec2 centre, glm::vec2 half, float radius, float outset, IconColour colour) override {
        Fill([=](glm::vec2 p) { return sdf::Box(p, centre, half, radius) - outset; }, colour);
    }
    void PushPlacement(glm::vec2 at, float angle, float scale) override { _placements.push_back({at, angle, scale}); }
    void PopPlacement() override { _placements.pop_back(); }

private:
    struct Placement {
        glm::vec2 At;
        float Angle, Scale;
    };
    // Held by reference, so the canvas must outlive the painter.
    Canvas& _canvas;
    // Outermost placement first; Local depends on this order.
    std::vector<Placement> _placements;

    // Canvas point to shape space, and the factor from shape distances back to canvas ones.
    glm::vec2 Local(glm::vec2 p) const {
        // Undoes each placement from the outside in: subtract the position, rotate by -angle,
        // divide by the scale. With at (1, 0), a quarter turn and scale 2, canvas point (1, 2)
        // becomes (0, 2), then (2, 0), then (1, 0).
        for (const Placement& pl : _placements) {
            glm::vec2 d = p - pl.At;
            float c = std::cos(pl.Angle), s = std::sin(pl.Angle);
            p = glm::vec2(c * d.x + s * d.y, -s * d.x + c * d.y) / pl.Scale;
        }
        return p;
    }
    float DistanceScale() const {
        float k = 1.0f;
        for (const Placement& pl : _placements) k *= pl.Scale;
        return k;
    }
    void Fill(const Canvas::Shape& shape, IconColour colour) {
        const glm::vec4 c = Rgba(colour);
        Fill(shape, [=](glm::vec2) { return c; });
    }
    // Shape and shader both see shape space, so colours turn with the placement. Multiplying by k
    // brings the distance back to canvas units; without it edge widths would change with the
    // scale. The feather is passed on unscaled.
    void Fill(const Canvas::Shape& shape, const Canvas::Shader& shader, float feather = 0.0f) {
        const float k = DistanceScale();
        _canvas.Paint([&](glm::vec2 p) { return shape(Local(p)) * k; }, [&](glm::vec2 p) { return shader(Local(p)); },
                      feather);
    }
};

// Writes SVG elements in the icon's world (y up, flipped once at the root).
class SvgPainter : public IconPainter {
public:
    // The gradient and clip path have fixed ids, so a document can hold one tile. Offset 0 sits at
    // y = -1, which is the bottom because the root flips y.
    void Tile(float half, float radius, IconColour bottom, IconColour top) override {
        _defs +=
            "<linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"-1\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" +
            Hex(bottom) + "\"/><stop offset=\"1\" stop-color=\"" + Hex(top) + "\"/></linearGradient>";
        _defs += "<clipPath id=\"tileClip\">" + RoundRect(half, radius, "") + "</clipPath>";
        _body += RoundRect(half, radius, " fill=\"url(#tile)\"");
    }
    // The clip path from Tile does the work of half and radius, so Tile has to be called too. Each
    // wedge fills half a step, so 18 rays make 10 degree wedges with 10 degree gaps; a reach of 4
    // takes them well past the tile's corners.
    void Rays(glm::vec2 centre, int rays, float, float, IconColour colour) override {
        std::string d;
        const float reach = 4.0f, step = 2.0f * Pi / static_cast<float>(rays);
        for (int i = 0; i < rays; ++i) {
            float a0 = step * static_cast<float>(i), a1 = a0 + step * 0.5f;
            d += fmt::format("M{}L{}L{}Z", Pt(centre), Pt(centre + reach * glm::vec2(std::cos(a0), std::sin(a0))),
                             Pt(centre + reach * glm::vec2(std::cos(a1), std::sin(a1))));
        }
        _body += "<path clip-path=\"url(#tileClip)\" d=\"" + d + "\"" + Fill(colour) + "/>";
    }
    void Circle(glm::vec2 centre, float radius, IconColour colour) override {
        _body += "<circle cx=\"" + Num(centre.x) + "\" cy=\"" + Num(centre.y) + "\" r=\"" + Num(radius) + "\"" +
                 Fill(colour) + "/>";
    }
    void Ellipse(glm::vec2 centre, glm::vec2 radii, IconColour colour, float feather) override {
        std::string filter;
        // Each soft ellipse gets its own filter id. The filter region extends 20% beyond the shape
        // on every side to leave room for the blur.
        if (feather > 0.0f) {
            const std::string id = "soft" + std::to_string(_filters++);
            _defs += "<filter id=\"" + id +
                     "\" x=\"-0.2\" y=\"-0.2\" width=\"1.4\" height=\"1.4\"><feGaussianBlur "
                     "stdDeviation=\"" +
                     Num(feather * 0.5f) + "\"/></filter>";
            filter = " filter=\"url(#" + id + ")\"";
        }
        _body += "<ellipse cx=\"" + Num(centre.x) + "\" cy=\"" + Num(centre.y) + "\" rx=\"" + Num(radii.x) +
                 "\" ry=\"" + Num(radii.y) + "\"" + Fill(colour) + filter + "/>";
    }
    // Paints the whole disc in the even colour, then lays the odd sectors over it; a count of 8
    // draws sectors 1, 3, 5 and 7. The arc flags pick the shorter arc in the direction of growing
    // angle.
    void Sectors(glm::vec2 centre, float radius, int count, IconColour even, IconColour odd) override {
        Circle(centre, radius, even);
        std::string d;
        const float step = 2.0f * Pi / static_cast<float>(count);
        for (int i = 1; i < count; i += 2) {
            glm::vec2 a = centre + radius * glm::vec2(std::cos(step * i), std::sin(step * i));
            glm::vec2 b = centre + radius * glm::vec2(std::cos(step * (i + 1)), std::sin(step * (i + 1)));
            d += fmt::format("M{}L{}A{} {} 0 0 1 {}Z", Pt(centre), Pt(a), Num(radius), Num(radius), Pt(b));
        }
        _body += "<path d=\"" + d + "\"" + Fill(odd) + "/>";
    }
    void Polygon(const std::vector<glm::vec2>& points, float outset, IconColour colour) override {
        std::string list;
        for (glm::vec2 p : points) list += Pt(p) + " ";
        // Drops the trailing space, so points must not be empty.
        list.pop_back();
        _body += "<polygon points=\"" + list + "\"" + Fill(colour) + Outset(outset, colour) + "/>";
    }
    // The outset goes straight into the size and corner radius: half size (0.1, 0.25), radius 0.07
    // and outset 0.018 give a 0.236 by 0.536 rectangle with rx 0.088.
    void Box(glm::vec2 centre, glm::vec2 half, float radius, float outset, IconColour colour) override {
        glm::vec2 h = half + glm::vec2(outset);
        float r = radius + outset;
        _body += "<rect x=\"" + Num(centre.x - h.x) + "\" y=\"" + Num(centre.y - h.y) + "\" width=\"" +
                 Num(2.0f * h.x) + "\" height=\"" + Num(2.0f * h.y) + "\" rx=\"" + Num(r) + "\"" + Fill(colour) + "/>";
    }
    // SVG applies the list from right to left, so points are scaled, rotated, then moved, as the
    // placement rule demands. The angle is converted to degrees: 0.42 becomes 24.06. The group
    // stays open until PopPlacement.
    void PushPlacement(glm::vec2 at, float angle, float scale) override {
        _body += "<g transform=\"translate(" + Pt(at) + ") rotate(" + Num(angle * 180.0f / Pi) + ") scale(" +
                 Num(scale) + ")\">";
    }
    void PopPlacement() override { _body += "</g>"; }

    // The root transform maps [-1, 1] onto 512 units and flips y: the point (-1, 1) lands at (0,
    // 0), the top left corner.
    std::string Document() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n"
               "<title>Bladewheel</title>\n<defs>" +
               _defs +
               "</defs>\n"
               "<g transform=\"translate(256 256) scale(256 -256)\">" +
               _body + "</g>\n</svg>\n";
    }

private:
    // Kept apart because shapes add definitions while drawing, yet Document writes all definitions
    // ahead of the body.
    std::string _defs, _body;
    int _filters = 0;

    static std::string Num(float v) {
        char buf[32];
        // Rounding leftovers from sine and cosine, such as -4.37e-08, are written as a plain 0.
        std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(std::abs(v) < 1e-6f ? 0.0f : v));
        return buf;
    }
    static std::string Pt(glm::vec2 p) { return Num(p.x) + "," + Num(p.y); }
    static std::string Hex(IconColour c) {
        // Exactly fits the hash sign, six digits and the terminator; the mask below keeps the
        // number to six digits.
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(c.Hex & 0xFFFFFF));
        return buf;
    }
    static std::string Fill(IconColour c) {
        std::string s = " fill=\"" + Hex(c) + "\"";
        if (c.Alpha < 1.0f) s += " fill-opacity=\"" + Num(c.Alpha) + "\"";
        return s;
    }
    // A polygon grown by r: the same shape stroked 2r wide with round joins.
    static std::string Outset(float r, IconColour c) {
        // Half of a stroke falls inside the edge, hence the doubled width below; with no outset
        // there is no stroke at all.
        if (r <= 0.0f) return "";
        std::string s = " stroke=\"" + Hex(c) + "\" stroke-width=\"" + Num(2.0f * r) + "\" stroke-linejoin=\"round\"";
        if (c.Alpha < 1.0f) s += " stroke-opacity=\"" + Num(c.Alpha) + "\"";
        return s;
    }
    // Serves both the visible tile and its clip path, so the two edges coincide. Non-empty
    // attributes must start with a space.
    static std::string RoundRect(float half, float radius, const std::string& attributes) {
        return "<rect x=\"" + Num(-half) + "\" y=\"" + Num(-half) + "\" width=\"" + Num(2.0f * half) + "\" height=\"" +
               Num(2.0f * half) + "\" rx=\"" + Num(radius) + "\"" + attributes + "/>";
    }
};

// A knife in its own frame: tip at the origin, pointing along +y.
void DrawKnife(IconPainter& p) {
    const IconColour outline{0x2A3342};
    const std::vector<glm::vec2> blade{{0.0f, 0.0f}, {0.11f, -0.16f}, {0.12f, -0.5f}, {-0.08f, -0.5f}, {-0.08f, -0.1f}};
    const std::vector<glm::vec2> edge{{0.0f, 0.0f}, {0.11f, -0.16f}, {0.12f, -0.5f}, {0.07f, -0.5f}, {0.07f, -0.17f}};
    // Each part is painted grown by 0.018 in the outline colour, then again at its true size,
    // which leaves a dark border. The guard follows the blade to cover its cut end.
    p.Polygon(blade, 0.018f, outline);
    p.Polygon(blade, 0.0f, {0xC9D4DF});
    p.Polygon(edge, 0.0f, {0xF4F8FB});
    p.Box({0.02f, -0.54f}, {0.13f, 0.045f}, 0.03f, 0.018f, outline);
    p.Box({0.02f, -0.54f}, {0.13f, 0.045f}, 0.03f, 0.0f, {0x8A97A6});
    p.Box({0.02f, -0.83f}, {0.1f, 0.25f}, 0.07f, 0.018f, outline);
    p.Box({0.02f, -0.83f}, {0.1f, 0.25f}, 0.07f, 0.0f, {0xE0303F});
    p.Box({-0.03f, -0.8f}, {0.025f, 0.2f}, 0.02f, 0.0f, {0xFF6A76, 0.8f});
    for (float y : {-0.68f, -0.83f, -0.98f}) p.Circle({0.02f, y}, 0.028f, {0xF4F8FB});
}

} // namespace

void DrawIcon(IconPainter& p) {
    const float half = 0.96f, corner = 0.34f;
    p.Tile(half, corner, {0xB13FD6}, {0x7B5CFF});
    // The wheel, cat and knife are all placed relative to this point; its height leaves space
    // below for the knife's handle.
    const glm::vec2 hub{0.0f, 0.17f};
    p.Rays(hub, 18, half, corner, {0xFFFFFF, 0.07f});
    // Shadow, rim, studs, segments.
    p.Ellipse(hub + glm::vec2(0.03f, -0.06f), {0.66f, 0.64f}, {0x2A0F55, 0.35f}, 0.05f);
    p.Circle(hub, 0.64f, {0x1E3A8A});
    p.Circle(hub, 0.6f, {0x3B82F6});
    for (int i = 0; i < 12; ++i) {
        // The half step puts the studs at 15, 45, 75 degrees and so on. At distance 0.555 with
        // radius 0.028 they stay within the band between 0.505 and 0.6.
        float a = (static_cast<float>(i) + 0.5f) / 12.0f * 2.0f * Pi;
        p.Circle(hub + 0.555f * glm::vec2(std::cos(a), std::sin(a)), 0.028f, {i % 2 ? 0xFFD23Fu : 0xFF5A5Fu});
    }
    // Shows as a thin dark ring, 0.015 wide, around the sectors of radius 0.49.
    p.Circle(hub, 0.505f, {0x1E3A8A});
    p.Sectors(hub, 0.49f, 8, {0xFF5A5F}, {0xFFD23F});
    // The cat, small.
    for (float s : {-1.0f, 1.0f}) {
        std::vector<glm::vec2> ear{hub + glm::vec2(s * 0.12f, 0.2f), hub + glm::vec2(s * 0.3f, 0.08f),
                                   hub + glm::vec2(s * 0.29f, 0.34f)};
        // Ears come before the head so that its circles hide their inner corners.
        p.Polygon(ear, 0.03f, {0xC8641C});
        p.Polygon(ear, 0.012f, {0xF59A3B});
    }
    p.Circle(hub, 0.3f, {0xC8641C});
    p.Circle(hub, 0.28f, {0xF59A3B});
    for (float s : {-1.0f, 1.0f}) {
        p.Circle(hub + glm::vec2(s * 0.055f, -0.1f), 0.075f, {0xFFF3E4});
        p.Ellipse(hub + glm::vec2(s * 0.11f, 0.04f), {0.06f, 0.07f}, {0x3A2414});
        p.Ellipse(hub + glm::vec2(s * 0.11f, 0.04f), {0.048f, 0.058f}, {0x8CD94E});
        p.Ellipse(hub + glm::vec2(s * 0.11f, 0.04f), {0.014f, 0.045f}, {0x1A1A1A});
        // The 0.018 shift is not multiplied by s, so the highlight sits on the same side of both
        // eyes.
        p.Circle(hub + glm::vec2(s * 0.11f + 0.018f, 0.065f), 0.013f, {0xFFFFFF});
    }
    p.Ellipse(hub + glm::vec2(0.0f, -0.055f), {0.035f, 0.024f}, {0xFF86A0});
    // A knife stuck in the rim from below, turned a little.
    p.PushPlacement(hub + glm::vec2(0.17f, -0.45f), 0.42f, 0.64f);
    DrawKnife(p);
    p.PopPlacement();
}

Canvas IconCanvas(int size) {
    // Starts fully transparent, and the tile's half size of 0.96 leaves a clear margin of 0.04,
    // about 5 pixels at size 256.
    Canvas c(size, size, glm::vec4(0.0f), {-1.0f, -1.0f}, {1.0f, 1.0f}, false);
    CanvasPainter painter(c);
    DrawIcon(painter);
    return c;
}

std::string IconSvg() {
    // A new painter for each call starts with empty strings and filter ids from 0, so the text
    // comes out the same every time.
    SvgPainter painter;
    DrawIcon(painter);
    return painter.Document();
}

} // namespace bw::tools
