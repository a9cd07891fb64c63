// Blade and grip builders.
#include "KnifeParts.h"

#include <utility>

#include <cmath>

#include "common/Shapes.h"

namespace bw::tools {

// Turns flat outlines and radius functions into lists of coloured triangles. Blade insets an
// outline and joins the two rings by bevels, DiamondBlade mirrors half an outline around a ridge,
// and Grip feeds a profile to the lathe. Both blade builders smooth their normals last, once all
// triangles are in place. MakeBladeDef asks its two functions once per outline point, in order, so
// the lists match in length as Blade needs; thickness and colours keep their defaults until the
// caller sets them.
BladeDef MakeBladeDef(const Polygon& outline, const std::function<bool(glm::vec2)>& sharpWhen,
                      const std::function<float(glm::vec2)>& grindOf) {
    BladeDef def;
    def.Outline = outline;
    for (glm::vec2 p : outline) {
        def.Sharp.push_back(sharpWhen(p));
        def.Grind.push_back(grindOf(p));
    }
    return def;
}

// Sharp and Grind need an entry for each outline point, and the outline must run
// counter-clockwise, or the walls would face inwards. Point i of the inset ring belongs to point i
// of the outline, which is how the bevels find their corners.
Soup Blade(const BladeDef& def) {
    const Polygon& outer = def.Outline;
    const size_t n = outer.size();
    const float half = def.Thickness * 0.5f;
    Polygon inner = OffsetInward(outer, def.Grind);
    Soup soup;
    // Outline height: a sharp vertex is the edge itself (z = 0), a spine vertex keeps the full thickness.
    auto outerZ = [&](size_t i) { return def.Sharp[i] ? 0.0f : half; };
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? 1.0f : -1.0f;
        // Flat face.
        for (const auto& tri : Triangulate(inner)) {
            glm::vec3 a(inner[tri[0]], s * half), b(inner[tri[1]], s * half), c(inner[tri[2]], s * half);
            if (side == 0) AddTriangle(soup, a, b, c, def.FaceColor);
            else AddTriangle(soup, a, c, b, def.FaceColor);
        }
        // Bevels from the face down to the outline.
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            glm::vec3 oi(outer[i], s * outerZ(i)), oj(outer[j], s * outerZ(j));
            glm::vec3 ii(inner[i], s * half), ij(inner[j], s * half);
            glm::vec4 colour = def.Sharp[i] || def.Sharp[j] ? def.EdgeColor : def.SpineColor;
            if (side == 0) AddQuad(soup, oi, oj, ij, ii, colour);
            else AddQuad(soup, oi, ii, ij, oj, colour);
        }
    }
    // Spine walls where the outline keeps thickness.
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        // With both ends sharp, front and back meet at z = 0 and a wall would have no area. With
        // one sharp end the wall stays and narrows from the full thickness to nothing.
        if (def.Sharp[i] && def.Sharp[j]) continue;
        glm::vec3 fi(outer[i], outerZ(i)), fj(outer[j], outerZ(j));
        glm::vec3 bi(outer[i], -outerZ(i)), bj(outer[j], -outerZ(j));
        AddQuad(soup, fi, bi, bj, fj, def.SpineColor);
    }
    // Faceted steel: hard between face and bevels, smooth along curved bevels.
    SmoothNormals(soup, 22.0f);
    return soup;
}

Soup DiamondBlade(const Polygon& rightSide, const std::function<float(float)>& ridgeAt, glm::vec4 faceColor,
                  glm::vec4 edgeColor, glm::vec4 baseColor) {
    Soup soup;
    const size_t n = rightSide.size();
    const float y0 = rightSide.front().y, y1 = rightSide.back().y;
    auto ridge = [&](size_t i, float side) {
        // t comes from the height, not the index, because curve points are unevenly spaced. With
        // the base at -0.255 and the tip at 0.12, y = -0.13 gives 0.125 / 0.375, a third. Base and
        // tip must differ in height, or this divides by zero.
        float t = (rightSide[i].y - y0) / (y1 - y0);
        return glm::vec3(0.0f, rightSide[i].y, side * ridgeAt(t));
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        glm::vec3 r0(rightSide[i], 0.0f), r1(rightSide[i + 1], 0.0f);
        glm::vec3 l0(-rightSide[i].x, rightSide[i].y, 0.0f), l1(-rightSide[i + 1].x, rightSide[i + 1].y, 0.0f);
        glm::vec3 f0 = ridge(i, 1.0f), f1 = ridge(i + 1, 1.0f), b0 = ridge(i, -1.0f), b1 = ridge(i + 1, -1.0f);
        AddQuad(soup, r0, r1, f1, f0, faceColor); // front right
        AddQuad(soup, f0, f1, l1, l0, faceColor); // front left
        AddQuad(soup, r0, b0, b1, r1, faceColor); // back right
        AddQuad(soup, b0, l0, l1, b1, faceColor); // back left
    }
    // Ridge faces look towards the side of the blade they lie on.
    for (Triangle& t : soup) {
        glm::vec3 nrm = FaceNormal(t);
        glm::vec3 c = (t.V[0].Position + t.V[1].Position + t.V[2].Position) / 3.0f;
        if (nrm.z * c.z < 0.0f) std::swap(t.V[1], t.V[2]);
        for (Vertex& v : t.V)
            if (std::abs(v.Position.z) < 1e-6f) v.Color = edgeColor;
    }
    // The base, a diamond looking down the blade.
    glm::vec3 r(rightSide[0], 0.0f), l(-rightSide[0].x, rightSide[0].y, 0.0f);
    // Added after the recolouring pass, which would otherwise give the two outline corners of the
    // base the edge colour.
    AddQuad(soup, r, ridge(0, 1.0f), l, ridge(0, -1.0f), baseColor);
    SmoothNormals(soup, 22.0f);
    return soup;
}

Soup Grip(float y0, float y1, float x, const std::function<float(float)>& radiusAt, float flatten, int rings,
          int segments, glm::vec4 color) {
    LatheDef def;
    def.Around = Axis::Y;
    def.Segments = segments;
    def.Scale = {1.0f, flatten};
    def.Color = color;
    // Rounded caps: a quarter circle of radius cap at each end.
    const float cap = std::min(radiusAt(0.0f), radiusAt(1.0f)) * 0.45f;
    const int capSteps = 3;
    def.Profile.push_back({0.0f, y0, {0.0f, 1.0f}, 0.0f});
    for (int k = 1; k <= capSteps; ++k) {
        float t = static_cast<float>(k) / capSteps * 1.5707963f;
        float r0 = radiusAt(0.0f);
        def.Profile.push_back(
            {r0 - cap + cap * std::sin(t), y0 - cap + cap * std::cos(t), {std::sin(t), std::cos(t)}, 0.0f});
    }
    // The caps supply both ends, so only the rings between them are added here. t runs from cap to
    // cap, not from y0 to y1: with y0 = -0.25 and a cap of 0.0117 the body starts at y = -0.2617.
    for (int k = 1; k < rings; ++k) {
        float t = static_cast<float>(k) / rings;
        float y = glm::mix(y0 - cap, y1 + cap, t);
        // Samples 0.01 to either side, so with more than 100 rings radiusAt would also be asked
        // for values outside 0 to 1.
        float dr = (radiusAt(t + 0.01f) - radiusAt(t - 0.01f)) / 0.02f; // change of radius per unit t
        float dy = (y1 + cap) - (y0 - cap);                             // y per unit t (negative)
        glm::vec2 nrm = glm::normalize(glm::vec2(-dy, dr));             // perpendicular to the profile tangent (dr, dy)
        if (nrm.x < 0.0f) nrm = -nrm;
        def.Profile.push_back({radiusAt(t), y, nrm, t});
    }
    for (int k = 0; k < capSteps; ++k) {
        float t = 1.5707963f + static_cast<float>(k) / capSteps * 1.5707963f;
        float r1 = radiusAt(1.0f);
        def.Profile.push_back(
            {r1 - cap + cap * std::sin(t), y1 + cap + cap * std::cos(t), {std::sin(t), std::cos(t)}, 1.0f});
    }
    def.Profile.push_back({0.0f, y1, {0.0f, -1.0f}, 1.0f});
    Soup soup = Lathe(def);
    Translate(soup, {x, 0.0f, 0.0f});
    return soup;
}

// Replaces the colours of the whole list, so a part has to be painted before Append joins it to
// others. A pattern can be no finer than the triangles it falls on.
void PaintByCentroid(Soup& soup, const std::function<glm::vec4(glm::vec3)>& colorAt) {
    for (Triangle& t : soup) {
        glm::vec3 c = (t.V[0].Position + t.V[1].Position + t.V[2].Position) / 3.0f;
        glm::vec4 colour = colorAt(c);
        for (Vertex& v : t.V) v.Color = colour;
    }
}

void Append(Soup& a, const Soup& b) { a.insert(a.end(), b.begin(), b.end()); }

} // namespace bw::tools
