/*
 * Holds a mesh's geometry on the CPU and keeps its GL copy in step with it. SetData stores
 * geometry and marks it dirty; Upload sends dirty geometry to the GPU and then releases the CPU
 * copy if a file can supply it again. Reread brings released geometry back for Upload, Vertices
 * and Indices. Counts, bounds and submeshes outlive the release. ReadFrom has to follow SetData,
 * which clears the file path.
 */
#include "platform/render/Mesh.h"

#include <cassert>
#include <cstddef>

#include "platform/render/Gl.h"

#include "platform/core/Log.h"
#include "platform/render/GlContext.h"
#include "platform/render/GltfLoader.h"
#include "platform/render/ShaderProgram.h"

namespace bw {

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes) {
    SetData(std::move(vertices), std::move(indices), std::move(submeshes));
}

Mesh::~Mesh() { FreeGpu(); }

void Mesh::SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::vector<Submesh> submeshes) {
    for ([[maybe_unused]] uint32_t i : indices)
        assert(i < vertices.size() && "Mesh::SetData: an index points past the vertices; fix the mesh builder");
    _vertices = std::move(vertices);
    _indices = std::move(indices);
    _submeshes = std::move(submeshes);
    // Without submeshes, one covers everything: 36 indices give {0, 36}.
    if (_submeshes.empty() && !_indices.empty()) _submeshes.push_back({0, uint32_t(_indices.size())});
    _vertexCount = _vertices.size();
    _indexCount = _indices.size();
    // With no file path LetGo does nothing, so this geometry stays on the CPU.
    _file.clear();
    _rereadFailed = false;
    ComputeBounds();
    _dirty = true;
    // The levels were simplified from the old geometry; references to them end here.
    for (auto& lod : _lods) lod.reset();
    _lodsBuilt = false;
}

void Mesh::ReadFrom(std::filesystem::path file, std::string relPath) {
    // Set before LetGo, which keeps the geometry while the path is empty.
    _file = std::move(file);
    _name = std::move(relPath);
    // Counted, bounded and split into submeshes: the rest waits for a draw or a Vertices().
    LetGo();
}

bool Mesh::Reread() const {
    // Held data counts as success; with neither data nor a file the answer is false.
    if (HoldsData() || _file.empty()) return HoldsData();
    if (_rereadFailed) return false;
    Result<GltfGeometry> again = ReadGltfGeometry(_file, _name);
    std::string why;
    if (!again) why = again.GetError().Message;
    else if (again->Vertices.size() != _vertexCount || again->Indices.size() != _indexCount ||
             again->Submeshes != _submeshes)
        why = _name + ": the file now holds another mesh than the one loaded";
    if (!why.empty()) {
        // Stops later calls from reading and logging again, until SetData clears it.
        _rereadFailed = true;
        Log::Warning("render: " + why + "; the mesh is no longer drawn");
        return false;
    }
    _vertices = std::move(again->Vertices);
    _indices = std::move(again->Indices);
    return true;
}

// The list behind the reference is emptied when a file's geometry is let go, as Upload does, so
// don't rely on its contents across that call.
const std::vector<Vertex>& Mesh::Vertices() const {
    Reread();
    return _vertices;
}

const std::vector<uint32_t>& Mesh::Indices() const {
    Reread();
    return _indices;
}

void Mesh::LetGoIfUploaded() {
    if (!_dirty && _vao && _gen == GlContext::Generation()) LetGo();
}

void Mesh::LetGo() {
    if (_file.empty()) return;
    // Swapping with a temporary frees the memory; clear() would keep the capacity.
    std::vector<Vertex>().swap(_vertices);
    std::vector<uint32_t>().swap(_indices);
}

void Mesh::ComputeBounds() {
    if (_vertices.empty()) {
        _min = _max = Vec3(0.0f);
        _radius = 0;
        return;
    }
    _min = _max = _vertices[0].Position;
    for (const Vertex& v : _vertices) {
        _min = glm::min(_min, v.Position);
        _max = glm::max(_max, v.Position);
    }
    // The radius is measured from the box centre. Corners (0,0,0), (4,0,0) and (0,3,0) give centre
    // (2,1.5,0), a largest squared distance of 6.25 and a radius of 2.5. Comparing squares leaves
    // a single root for the end.
    Vec3 c = BoundsCenter();
    float r2 = 0;
    for (const Vertex& v : _vertices) {
        Vec3 d = v.Position - c;
        r2 = std::max(r2, glm::dot(d, d));
    }
    _radius = std::sqrt(r2);
}

void Mesh::FreeGpu() {
    // The names are deleted only if the context owns their generation; otherwise they are just
    // forgotten.
    if (GlContext::Owns(_gen)) {
        if (_vao) glDeleteVertexArrays(1, &_vao);
        if (_vbo) glDeleteBuffers(1, &_vbo);
        if (_ebo) glDeleteBuffers(1, &_ebo);
    }
    _vao = _vbo = _ebo = 0;
    _gen = 0;
    _dirty = true;
}

unsigned Mesh::Upload() {
    if (!GlContext::Live()) return 0;
    if (_gen != GlContext::Generation()) {
        // Names from an earlier context are gone with it.
        _vao = _vbo = _ebo = 0;
        _gen = 0;
        _dirty = true;
    }
    if (!_dirty) return _vao;
    if (!Reread() || _indices.empty() || _vertices.empty()) {
        FreeGpu();
        // Comes after FreeGpu, which raises the flag.
        _dirty = false;
        return 0;
    }
    // Names are made once per context; a later refresh refills the same buffers, so the vertex
    // array name stays the same.
    if (!_vao) {
        _gen = GlContext::Generation();
        glGenVertexArrays(1, &_vao);
        glGenBuffers(1, &_vbo);
        glGenBuffers(1, &_ebo);
    }
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_vertices.size() * sizeof(Vertex)), _vertices.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be bound first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(_indices.size() * sizeof(uint32_t)), _indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(MeshAttributes::Position);
    // Captures the buffer now bound to GL_ARRAY_BUFFER; the last argument is a byte offset into
    // it.
    glVertexAttribPointer(MeshAttributes::Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, Position)));
    glEnableVertexAttribArray(MeshAttributes::Normal);
    glVertexAttribPointer(MeshAttributes::Normal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, Normal)));
    glEnableVertexAttribArray(MeshAttributes::Uv);
    glVertexAttribPointer(MeshAttributes::Uv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, Uv)));
    glEnableVertexAttribArray(MeshAttributes::Color);
    glVertexAttribPointer(MeshAttributes::Color, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, Tint)));
    // The per-instance attributes are pointed at the renderer's instance buffer per draw.
    for (unsigned i = 0; i < 7; ++i) {
        glEnableVertexAttribArray(MeshAttributes::Model + i);
        // Divisor 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(MeshAttributes::Model + i, 1);
    }
    // Unbound so that later index buffer bindings don't change this vertex array.
    glBindVertexArray(0);
    // Lowered first, because LetGoIfUploaded releases nothing while the mesh is dirty.
    _dirty = false;
    // On the GPU now: a file's geometry is let go (read again should anything need it).
    LetGoIfUploaded();
    return _vao;
}

} // namespace bw
