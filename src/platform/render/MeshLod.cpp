// Levels of detail by quadric edge collapse (meshoptimizer). Each submesh is
// simplified on a position-welded copy of its triangles, so the hard edges of
// a blade (vertices split by their normals) do not stop the collapse; each
// corner of a kept triangle then takes, among the original vertices at that
// position, the one whose normal best matches the triangle, so hard edges stay
// hard. Where topology allows too little reduction, the sloppy (clustering)
// simplifier finishes the job. Levels are built once, on first use.
#include <algorithm>
#include <unordered_map>

#include <meshoptimizer.h>

#include "platform/render/Mesh.h"

namespace bw {

namespace {

// Triangle targets of levels 1 to 3 (level 1: a quarter of the mesh, at least
// the first) and the error each may make, relative to the mesh's size.
constexpr size_t LodTargets[3] = {600, 200, 48};
constexpr float LodErrors[3] = {0.01f, 0.04f, 0.12f};
// Each submesh keeps at least this many triangles (or all it has), so small
// parts such as a knife's guard do not vanish.
constexpr size_t MinSubmeshTriangles = 12;

std::unique_ptr<Mesh> Simplify(const Mesh& m, size_t targetTriangles, float maxError) {
    const std::vector<Vertex>& verts = m.Vertices();
    const std::vector<uint32_t>& idx = m.Indices();
    const size_t total = idx.size() / 3;
    if (total == 0 || targetTriangles >= total) return nullptr;

    // Weld by position; group the original vertices of each welded one.
    std::vector<uint32_t> shadow(idx.size());
    meshopt_generateShadowIndexBuffer(shadow.data(), idx.data(), idx.size(), &verts[0].Position, verts.size(),
                                      sizeof(Vec3), sizeof(Vertex));
    std::unordered_map<uint32_t, std::vector<uint32_t>> twins;
    for (size_t i = 0; i < idx.size(); ++i) {
        auto& list = twins[shadow[i]];
        if (std::find(list.begin(), list.end(), idx[i]) == list.end()) list.push_back(idx[i]);
    }

    std::vector<uint32_t> outIdx;
    std::vector<Submesh> outSubs;
    std::vector<uint32_t> tmp;
    const float ratio = float(targetTriangles) / float(total);
    for (const Submesh& sm : m.Submeshes()) {
        Submesh out{uint32_t(outIdx.size()), 0};
        const uint32_t* src = shadow.data() + sm.FirstIndex;
        const size_t count = sm.IndexCount;
        const size_t target =
            std::max(std::min(count / 3, MinSubmeshTriangles), std::max<size_t>(1, size_t(float(count / 3) * ratio))) *
            3;
        tmp.resize(count);
        size_t n = meshopt_simplify(tmp.data(), src, count, &verts[0].Position.x, verts.size(), sizeof(Vertex), target,
                                    maxError, 0, nullptr);
        if (n > target * 3 / 2) {
            // Topology held it back: finish by clustering.
            n = meshopt_simplifySloppy(tmp.data(), src, count, &verts[0].Position.x, verts.size(), sizeof(Vertex),
                                       target, maxError * 2, nullptr);
        }
        for (size_t t = 0; t + 2 < n; t += 3) {
            const Vec3 a = verts[tmp[t]].Position, b = verts[tmp[t + 1]].Position, c = verts[tmp[t + 2]].Position;
            Vec3 face = glm::cross(b - a, c - a);
            if (glm::dot(face, face) <= 0) continue;
            face = glm::normalize(face);
            for (int k = 0; k < 3; ++k) {
                const auto& list = twins[tmp[t + size_t(k)]];
                uint32_t best = list.empty() ? tmp[t + size_t(k)] : list[0];
                float bestDot = -2;
                for (uint32_t v : list)
                    if (float d = glm::dot(verts[v].Normal, face); d > bestDot) {
                        bestDot = d;
                        best = v;
                    }
                outIdx.push_back(best);
            }
        }
        out.IndexCount = uint32_t(outIdx.size()) - out.FirstIndex;
        outSubs.push_back(out);
    }
    if (outIdx.empty()) return nullptr;

    // Keep only the vertices the kept triangles use.
    std::vector<uint32_t> remap(verts.size(), UINT32_MAX);
    std::vector<Vertex> outVerts;
    for (uint32_t& i : outIdx) {
        if (remap[i] == UINT32_MAX) {
            remap[i] = uint32_t(outVerts.size());
            outVerts.push_back(verts[i]);
        }
        i = remap[i];
    }
    return std::make_unique<Mesh>(std::move(outVerts), std::move(outIdx), std::move(outSubs));
}

} // namespace

Mesh& Mesh::Lod(int level) {
    if (level <= 0) return *this;
    const bool building = !_lodsBuilt;
    if (building) {
        _lodsBuilt = true;
        const size_t n = TriangleCount();
        for (int i = 0; i < 3; ++i) {
            size_t target = i == 0 ? std::max(n / 4, LodTargets[0]) : LodTargets[i];
            if (n > target * 3 / 2) _lods[i] = Simplify(*this, target, LodErrors[i]);
        }
    }
    // The requested level, or the nearest finer one that exists.
    Mesh* drawn = this;
    for (int i = std::min(level, 3) - 1; i >= 0 && drawn == this; --i)
        if (_lods[i]) drawn = _lods[i].get();
    // A mesh from a file (read again for the levels if it had let go) keeps nothing for
    // them: drawn from a level now, its own upload (should it be drawn in full later)
    // reads the file again; drawn in full now, it keeps what it read for that upload.
    if (building) {
        if (drawn != this) LetGo();
        else LetGoIfUploaded();
    }
    return *drawn;
}

} // namespace bw
