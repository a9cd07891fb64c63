/*
 * Builds boxes, quads and cylinders as vertex and index lists and passes them to Mesh, which makes
 * each one a single submesh. Flat faces go through AddQuad, which appends four new vertices per
 * face, so neighbouring faces share positions but not normals and their edges stay hard. Triangles
 * wind counter-clockwise seen from the side their normal points to, and a new face must keep to
 * that.
 */
#include "platform/render/MeshShapes.h"

#include <cmath>

#include "platform/render/Mesh.h"

namespace bw {
namespace {

// Appends a quad (two triangles) with corners a, b, c, d counter-clockwise seen from the front.
void AddQuad(std::vector<Vertex>& v, std::vector<uint32_t>& idx, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, Color tint) {
    // Taken before the vertices are added, since indices count from the start of the whole list:
    // the second quad has base 4 and gets 4, 5, 6, 4, 6, 7.
    uint32_t base = uint32_t(v.size());
    // glTF's convention: v grows downwards, (0, 0) is the image's top-left.
    v.push_back({a, n, {0, 1}, tint});
    v.push_back({b, n, {1, 1}, tint});
    v.push_back({c, n, {1, 0}, tint});
    v.push_back({d, n, {0, 0}, tint});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

} // namespace

std::shared_ptr<Mesh> MakeBox(Vec3 size, Color tint) {
    Vec3 h = size * 0.5f;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    // +X, -X, +Y, -Y, +Z, -Z
    AddQuad(v, idx, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {1, 0, 0}, tint);
    AddQuad(v, idx, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-1, 0, 0}, tint);
    AddQuad(v, idx, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}, {0, 1, 0}, tint);
    AddQuad(v, idx, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {0, -1, 0}, tint);
    AddQuad(v, idx, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1}, tint);
    AddQuad(v, idx, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {0, 0, -1}, tint);
    return std::make_shared<Mesh>(std::move(v), std::move(idx));
}

std::shared_ptr<Mesh> MakeQuad(Vec2 size, Color tint) {
    Vec2 h = size * 0.5f;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    AddQuad(v, idx, {-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}, {0, 0, 1}, tint);
    return std::make_shared<Mesh>(std::move(v), std::move(idx));
}

std::shared_ptr<Mesh> MakeCylinder(float radius, float depth, int segments, Color tint) {
    // Fewer than three segments enclose no area, and zero would divide by zero below.
    segments = std::max(segments, 3);
    const float hz = depth * 0.5f;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    const float step = 6.2831853f / float(segments);
    // Caps: a centre vertex and a ring each.
    for (int side = 0; side < 2; ++side) {
        float z = side == 0 ? hz : -hz;
        Vec3 n{0, 0, side == 0 ? 1.0f : -1.0f};
        uint32_t centre = uint32_t(v.size());
        v.push_back({{0, 0, z}, n, {0.5f, 0.5f}, tint});
        for (int i = 0; i < segments; ++i) {
            float a = step * float(i);
            Vec2 c{std::cos(a), std::sin(a)};
            // v is flipped because it grows downwards: the topmost rim point, c = (0, 1), gets uv
            // (0.5, 0), the top middle of the image.
            v.push_back({{c.x * radius, c.y * radius, z}, n, {0.5f + 0.5f * c.x, 0.5f - 0.5f * c.y}, tint});
        }
        for (int i = 0; i < segments; ++i) {
            uint32_t a = centre + 1 + uint32_t(i);
            // The modulo closes the fan: with 48 segments the last triangle joins ring vertex 47
            // to vertex 0.
            uint32_t b = centre + 1 + uint32_t((i + 1) % segments);
            // The cap at -hz is seen from the other side, so its order is reversed to stay
            // counter-clockwise from there.
            if (side == 0) idx.insert(idx.end(), {centre, a, b});
            else idx.insert(idx.end(), {centre, b, a});
        }
    }
    // Side: a ring of quads with outward normals.
    uint32_t ring = uint32_t(v.size());
    // One pair more than there are segments: the first and last share a position but have u 0 and
    // 1, so the last quad does not squeeze the whole texture backwards.
    for (int i = 0; i <= segments; ++i) {
        float a = step * float(i);
        Vec3 n{std::cos(a), std::sin(a), 0};
        float u = float(i) / float(segments);
        v.push_back({{n.x * radius, n.y * radius, hz}, n, {u, 1}, tint});
        v.push_back({{n.x * radius, n.y * radius, -hz}, n, {u, 0}, tint});
    }
    for (int i = 0; i < segments; ++i) {
        // Vertices alternate between +hz and -hz, so pair i starts at 2 * i and the quad spans a
        // to a + 3.
        uint32_t a = ring + uint32_t(2 * i);
        idx.insert(idx.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    return std::make_shared<Mesh>(std::move(v), std::move(idx));
}

} // namespace bw
