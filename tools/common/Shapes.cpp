// Lathes, extrusions and primitive solids.
#include "Shapes.h"

#include <cmath>

namespace bw::tools {

namespace {

// Builds solids as triangle soups whose corners already carry smooth or crisp normals. Lathe
// sweeps a profile round an axis, and Ellipsoid and Torus are profiles handed to it and then moved
// or scaled; Extrude stacks bevelled copies of an outline and caps both ends. Normals are computed
// from the shape's formula rather than from the triangles, and OrientByNormals then makes the
// winding agree with them, so normals must be set before it runs.
constexpr float Tau = 6.28318530718f;

// For Axis::Y the sine goes to -Z, so the angle runs counter-clockwise seen from the positive axis
// in both cases. Scale.y then stretches Z rather than Y.
glm::vec3 LatheAxisPoint(const LatheDef& def, float r, float h, float a) {
    float c = std::cos(a) * def.Scale.x, s = std::sin(a) * def.Scale.y;
    if (def.Around == Axis::Y) return {r * c, h, -r * s};
    return {r * c, r * s, h};
}

// n.x is the part of the profile normal pointing away from the axis and n.y the part along it.
// Both components of Scale must be non-zero.
glm::vec3 LatheAxisNormal(const LatheDef& def, glm::vec2 n, float a) {
    // The normal of a stretched surface is scaled by the inverse stretch.
    float c = std::cos(a) / def.Scale.x, s = std::sin(a) / def.Scale.y;
    glm::vec3 v = def.Around == Axis::Y ? glm::vec3(n.x * c, n.y, -n.x * s) : glm::vec3(n.x * c, n.x * s, n.y);
    return glm::normalize(v);
}

} // namespace

Soup Lathe(const LatheDef& def) {
    Soup soup;
    const auto& prof = def.Profile;
    for (int i = 0; i < def.Segments; ++i) {
        // The last segment ends at u = 1 instead of wrapping to 0, so the texture does not run
        // backwards across the seam.
        float u0 = static_cast<float>(i) / def.Segments, u1 = static_cast<float>(i + 1) / def.Segments;
        float a0 = def.AngleOffset + u0 * Tau, a1 = def.AngleOffset + u1 * Tau;
        for (size_t j = 0; j + 1 < prof.size(); ++j) {
            const ProfilePoint& p = prof[j];
            const ProfilePoint& q = prof[j + 1];
            Vertex v[4];
            v[0].Position = LatheAxisPoint(def, p.R, p.H, a0);
            v[0].Normal = LatheAxisNormal(def, p.N, a0);
            v[0].Uv = {u0, p.V};
            v[1].Position = LatheAxisPoint(def, p.R, p.H, a1);
            v[1].Normal = LatheAxisNormal(def, p.N, a1);
            v[1].Uv = {u1, p.V};
            v[2].Position = LatheAxisPoint(def, q.R, q.H, a1);
            v[2].Normal = LatheAxisNormal(def, q.N, a1);
            v[2].Uv = {u1, q.V};
            v[3].Position = LatheAxisPoint(def, q.R, q.H, a0);
            v[3].Normal = LatheAxisNormal(def, q.N, a0);
            v[3].Uv = {u0, q.V};
            for (Vertex& x : v) x.Color = def.Color;
            // Where a profile point lies on the axis, two of the four corners coincide and one of
            // these triangles has no area; Weld drops such triangles.
            soup.push_back({{v[0], v[1], v[2]}});
            soup.push_back({{v[0], v[2], v[3]}});
        }
    }
    // The winding built above depends on whether the profile runs up or down, so it is settled
    // here from the normals.
    OrientByNormals(soup);
    return soup;
}

// Runs from the centre of the top to the centre of the bottom. With r = 1, h1 = 0.5 and bevel =
// 0.1 the upper arc goes from (0.9, 0.5) to (1, 0.4). The arcs meet the side wall with the same
// outward normal, so the wall shades straight. steps must be at least 1, as it is a divisor.
std::vector<ProfilePoint> RoundedCylinderProfile(float r, float h0, float h1, float bevel, int steps) {
    std::vector<ProfilePoint> prof;
    prof.push_back({0.0f, h1, {0.0f, 1.0f}, 0.0f});
    for (int k = 0; k <= steps; ++k) {
        float t = static_cast<float>(k) / steps * Tau / 4.0f; // 0 = facing up, 90 degrees = facing out
        prof.push_back(
            {r - bevel + bevel * std::sin(t), h1 - bevel + bevel * std::cos(t), {std::sin(t), std::cos(t)}, 0.0f});
    }
    for (int k = 0; k <= steps; ++k) {
        float t = Tau / 4.0f + static_cast<float>(k) / steps * Tau / 4.0f;
        prof.push_back(
            {r - bevel + bevel * std::sin(t), h0 + bevel + bevel * std::cos(t), {std::sin(t), std::cos(t)}, 1.0f});
    }
    prof.push_back({0.0f, h0, {0.0f, -1.0f}, 1.0f});
    return prof;
}

void OrientByNormals(Soup& soup) {
    for (Triangle& t : soup) {
        glm::vec3 n = FaceNormal(t);
        glm::vec3 avg = t.V[0].Normal + t.V[1].Normal + t.V[2].Normal;
        // Swapping whole vertices reverses the winding while each corner keeps its own normal, UV
        // and colour. A triangle without area gives a dot product of 0 and is left alone.
        if (glm::dot(n, avg) < 0.0f) std::swap(t.V[1], t.V[2]);
    }
}

Soup Extrude(const ExtrudeDef& def) {
    Soup soup;
    const Polygon& outline = def.Outline;
    const size_t n = outline.size();
    // Outward normal per outline vertex, and whether the corner is sharp.
    std::vector<glm::vec2> edgeNormal(n);
    for (size_t i = 0; i < n; ++i) {
        // Entry i belongs to the edge from point i to i + 1. Turning the direction clockwise
        // points outward only for a counter-clockwise outline: a bottom edge (1, 0) gives (0, -1).
        // Neighbouring points must differ, or normalize divides by zero.
        glm::vec2 e = glm::normalize(outline[(i + 1) % n] - outline[i]);
        edgeNormal[i] = {e.y, -e.x};
    }
    std::vector<glm::vec2> cornerNormal(n);
    std::vector<bool> sharp(n);
    const float sharpCos = std::cos(glm::radians(def.SharpCornerDeg));
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 a = edgeNormal[(i + n - 1) % n], b = edgeNormal[i];
        cornerNormal[i] = glm::normalize(a + b);
        // The dot product is the cosine of the turn, so a smaller value means a sharper corner. A
        // square's corner gives 0, which is sharp under a limit of 30 degrees (cosine 0.866).
        sharp[i] = glm::dot(a, b) < sharpCos;
    }
    struct Ring {
        Polygon P;
        float Z;
        float Sin, Cos; // bevel angle: normal = (n2 * Sin, Cos) in (xy, z)
    };
    std::vector<Ring> rings;
    // The front bevel is a quarter circle: it starts at Z1 inset by the full Bevel and facing +Z,
    // and ends on the outline at Z1 - Bevel facing sideways. BevelSteps must be at least 1.
    for (int k = 0; k <= def.BevelSteps; ++k) {
        float t = static_cast<float>(k) / def.BevelSteps * Tau / 4.0f;
        std::vector<float> inset(n, def.Bevel * (1.0f - std::sin(t)));
        rings.push_back(
            {OffsetInward(outline, inset), def.Z1 - def.Bevel * (1.0f - std::cos(t)), std::sin(t), std::cos(t)});
    }
    // Counts down so that the rings continue from front to back; the wall loop joins neighbours in
    // this list, and the two full-size rings in the middle form the straight side.
    for (int k = def.BevelSteps; k >= 0; --k) {
        float t = static_cast<float>(k) / def.BevelSteps * Tau / 4.0f;
        std::vector<float> inset(n, def.Bevel * (1.0f - std::sin(t)));
        rings.push_back(
            {OffsetInward(outline, inset), def.Z0 + def.Bevel * (1.0f - std::cos(t)), std::sin(t), -std::cos(t)});
    }
    // Walls between consecutive rings; sharp corners get per-edge normals so they stay crisp.
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        const Ring& a = rings[r];
        const Ring& b = rings[r + 1];
        // The cosine of a float quarter turn is not exactly 0, hence the tolerance.
        const bool isSide = std::abs(a.Cos) < 1e-4f && std::abs(b.Cos) < 1e-4f;
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            auto normalAt = [&](const Ring& ring, size_t v, size_t edge) {
                glm::vec2 n2 = sharp[v] ? edgeNormal[edge] : cornerNormal[v];
                return glm::normalize(glm::vec3(n2 * ring.Sin, ring.Cos));
            };
            Vertex v[4];
            v[0].Position = {a.P[i], a.Z};
            v[0].Normal = normalAt(a, i, i);
            v[1].Position = {b.P[i], b.Z};
            v[1].Normal = normalAt(b, i, i);
            v[2].Position = {b.P[j], b.Z};
            v[2].Normal = normalAt(b, j, i);
            v[3].Position = {a.P[j], a.Z};
            v[3].Normal = normalAt(a, j, i);
            // Only the ring nearer the front decides a bevel band's colour. With BevelSteps = 2
            // the cosines start 1, 0.707, 0, so the first band gets FrontColor and the second
            // SideColor.
            for (Vertex& x : v) x.Color = isSide || std::abs(a.Cos) < 0.75f ? def.SideColor : def.FrontColor;
            soup.push_back({{v[0], v[1], v[2]}});
            soup.push_back({{v[0], v[2], v[3]}});
        }
    }
    // Front and back caps.
    const Polygon& front = rings.front().P;
    const Polygon& back = rings.back().P;
    // The caps fill the inset end rings, not the outline itself, so the inset polygon must still
    // be simple for the triangulation.
    for (const auto& tri : Triangulate(front)) {
        Triangle t;
        for (int c = 0; c < 3; ++c) {
            t.V[c].Position = {front[tri[c]], rings.front().Z};
            t.V[c].Normal = {0.0f, 0.0f, 1.0f};
            t.V[c].Color = def.FrontColor;
        }
        soup.push_back(t);
    }
    for (const auto& tri : Triangulate(back)) {
        Triangle t;
        for (int c = 0; c < 3; ++c) {
            // Storing the corners in reverse order turns the counter-clockwise triangle to face
            // -Z.
            t.V[2 - c].Position = {back[tri[c]], rings.back().Z};
            t.V[2 - c].Normal = {0.0f, 0.0f, -1.0f};
            t.V[2 - c].Color = def.FrontColor;
        }
        soup.push_back(t);
    }
    OrientByNormals(soup);
    return soup;
}

Soup Ellipsoid(glm::vec3 centre, glm::vec3 radii, int segments, int rings, glm::vec4 color) {
    LatheDef def;
    for (int k = 0; k <= rings; ++k) {
        float t = static_cast<float>(k) / rings * Tau / 2.0f;
        // Half a circle from the top pole to the bottom one gives a unit sphere, with V running
        // from 0 to 1.
        def.Profile.push_back({std::sin(t), std::cos(t), {std::sin(t), std::cos(t)}, static_cast<float>(k) / rings});
    }
    def.Segments = segments;
    def.Around = Axis::Y;
    def.Color = color;
    Soup soup = Lathe(def);
    for (Triangle& t : soup)
        for (Vertex& v : t.V) {
            v.Position = centre + v.Position * radii;
            // Normals are divided by the radii where positions are multiplied. With radii (2, 1,
            // 1), a normal of (0.707, 0.707, 0) becomes (0.447, 0.894, 0), leaning away from the
            // long axis.
            v.Normal = glm::normalize(v.Normal / radii);
        }
    OrientByNormals(soup);
    return soup;
}

Soup Torus(glm::vec3 centre, float ring, float tube, int segments, int sides, glm::vec4 color) {
    LatheDef def;
    // The last point repeats the first to close the tube, since Lathe joins only consecutive
    // profile points.
    for (int k = 0; k <= sides; ++k) {
        float t = static_cast<float>(k) / sides * Tau;
        def.Profile.push_back({ring + tube * std::cos(t), tube * std::sin(t), {std::cos(t), std::sin(t)}, 0.0f});
    }
    def.Segments = segments;
    def.Around = Axis::Z;
    def.Color = color;
    Soup soup = Lathe(def);
    Translate(soup, centre);
    return soup;
}

Polygon RoundedRect(glm::vec2 centre, glm::vec2 half, float radius, int cornerSteps) {
    Polygon p;
    const glm::vec2 corners[4] = {{half.x - radius, -half.y + radius},
                                  {half.x - radius, half.y - radius},
                                  {-half.x + radius, half.y - radius},
                                  {-half.x + radius, -half.y + radius}};
    for (int c = 0; c < 4; ++c) {
        // Corner 0 is the lower right and sweeps from -90 to 0 degrees, so the outline comes out
        // counter-clockwise, as Extrude needs. The straight sides are simply the gaps between
        // arcs. For Extrude the radius must be above 0 and below both half sizes, or neighbouring
        // points coincide.
        float start = (static_cast<float>(c) - 1.0f) * Tau / 4.0f;
        for (int k = 0; k <= cornerSteps; ++k) {
            float a = start + static_cast<float>(k) / cornerSteps * Tau / 4.0f;
            p.push_back(centre + corners[c] + radius * glm::vec2(std::cos(a), std::sin(a)));
        }
    }
    return p;
}

} // namespace bw::tools
