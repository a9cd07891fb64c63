// Mesh: triangles with positions, normals, texture coordinates and vertex
// colours, split into submeshes (one per glTF primitive). The vertex data stays
// on the CPU; the GPU copy is made lazily at the first draw, so meshes load and
// build headless. Meshes come from glTF files (GltfLoader.h) or are built in
// code (MeshShapes.h). Shared by every renderer that uses them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Math.h"

namespace bw {

struct Vertex {
    Vec3 Position{0.0f};
    Vec3 Normal{0, 1, 0};
    Vec2 Uv{0.0f};
    Color Tint{1.0f}; // vertex colour, linear RGBA (glTF COLOR_0)
};

// A range of the index list drawn with one material.
struct Submesh {
    uint32_t FirstIndex = 0;
    uint32_t IndexCount = 0;
};

class Mesh : public Asset {
public:
    Mesh() = default;
    // A mesh of triangles (three indices each); no submeshes = one covering every index.
    Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes = {});
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Replaces the geometry; the GPU copy is refreshed at the next draw.
    // Indices past the vertex count are a programmer error (asserted).
    void SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes = {});

    const std::vector<Vertex>& Vertices() const { return _vertices; }
    const std::vector<uint32_t>& Indices() const { return _indices; }
    const std::vector<Submesh>& Submeshes() const { return _submeshes; }
    int SubmeshCount() const { return int(_submeshes.size()); }
    size_t TriangleCount() const { return _indices.size() / 3; }

    // Local-space bounds (metres): box corners, centre and enclosing radius.
    Vec3 BoundsMin() const { return _min; }
    Vec3 BoundsMax() const { return _max; }
    Vec3 BoundsCenter() const { return (_min + _max) * 0.5f; }
    float BoundsRadius() const { return _radius; }

    // A simplified copy for small on-screen sizes, built on first use
    // (submeshes kept): level 1 keeps about a quarter of the triangles (at
    // least 600), level 2 about 240, level 3 about 80. A level the mesh is
    // already near returns the next finer one (or the mesh itself).
    Mesh& Lod(int level);

    // Renderer use (needs a live GL context)
    // Makes the GPU copy if missing or stale; returns the vertex array name (0 when empty).
    unsigned Upload();

private:
    std::vector<Vertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<Submesh> _submeshes;
    Vec3 _min{0.0f}, _max{0.0f};
    float _radius = 0;
    bool _dirty = true;
    uint32_t _gen = 0; // context generation of the GL names
    unsigned _vao = 0, _vbo = 0, _ebo = 0;
    std::unique_ptr<Mesh> _lods[3];
    bool _lodsBuilt = false;

    void ComputeBounds();
    void FreeGpu();
};

} // namespace bw
