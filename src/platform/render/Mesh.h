// Mesh: triangles with positions, normals, texture coordinates and vertex
// colours, split into submeshes (one per glTF primitive). The GPU copy is made
// lazily at the first draw, so meshes load and build headless. Meshes come from
// glTF files (GltfLoader.h) or are built in code (MeshShapes.h). Shared by every
// renderer that uses them.
// A mesh read from a file keeps only what drawing and culling need (submeshes,
// bounds, counts) from its load on: its vertices and indices are read from the
// file again when needed (its first draw, a level of detail built, a new GL
// context, Vertices()) and let go again once they are on the GPU. Read by
// Vertices() after its upload, they stay until the mesh is uploaded again, so a
// user asking over and over reads the file once. A file that no longer reads,
// or reads as another mesh, is logged once and the mesh is not drawn again from
// it. Geometry made in code stays on the CPU: nothing else could make it again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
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
    bool operator==(const Submesh&) const = default;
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
    // The mesh keeps it from then on, whatever file it came from.
    void SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes = {});
    // The geometry came from this glTF file (relPath names it in messages): it is let
    // go now and read again from the file when needed. GltfLoader calls this.
    void ReadFrom(std::filesystem::path file, std::string relPath);

    // The vertices and indices; a mesh from a file reads them again if they were let go
    // (none where the file no longer reads as this mesh).
    const std::vector<Vertex>& Vertices() const;
    const std::vector<uint32_t>& Indices() const;
    const std::vector<Submesh>& Submeshes() const { return _submeshes; }
    int SubmeshCount() const { return int(_submeshes.size()); }
    size_t VertexCount() const { return _vertexCount; }
    size_t TriangleCount() const { return _indexCount / 3; }
    // Whether the vertices and indices are held on the CPU now (a mesh from a file
    // holds none after its load, nor once uploaded).
    bool HoldsData() const { return !_indices.empty() || !_vertices.empty(); }
    // Whether reading the mesh's file again failed (it is no longer drawn).
    bool RereadFailed() const { return _rereadFailed; }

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
    mutable std::vector<Vertex> _vertices;
    mutable std::vector<uint32_t> _indices;
    std::vector<Submesh> _submeshes;
    size_t _vertexCount = 0, _indexCount = 0;
    std::filesystem::path _file; // empty: geometry made in code, kept
    std::string _name;
    mutable bool _rereadFailed = false;
    Vec3 _min{0.0f}, _max{0.0f};
    float _radius = 0;
    bool _dirty = true;
    uint32_t _gen = 0; // context generation of the GL names
    unsigned _vao = 0, _vbo = 0, _ebo = 0;
    std::unique_ptr<Mesh> _lods[3];
    bool _lodsBuilt = false;

    void ComputeBounds();
    void FreeGpu();
    // Reads the file again into _vertices and _indices when they are not held; false
    // (logged once) if it no longer reads as the mesh loaded.
    bool Reread() const;
    // Lets a file's geometry go (now, or once the GPU copy is current).
    void LetGo();
    void LetGoIfUploaded();
};

} // namespace bw
