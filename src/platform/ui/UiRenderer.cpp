/*
 * Turns UiMesh data into GL draw calls. Create compiles the shader pair, and GL buffers and the
 * atlas texture are made later, on first use. BeginFrame must come before a frame's Draw calls: it
 * rewinds the buffer pool, sets the sRGB flag and brings the atlas texture up to date. Each Draw
 * then takes the next pool entry, refills it and issues one call per non-empty batch. The context
 * generation stored by Create decides whether the destructor may delete the GL names.
 */
#include "platform/ui/UiRenderer.h"

#include "platform/render/Gl.h"

#include "platform/core/FileRead.h"
#include "platform/render/GlContext.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/ShaderProgram.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/UiMesh.h"

namespace bw {

namespace {

Result<std::string> ReadSource(const std::filesystem::path& file) {
    return ReadRegularFile(file, file.string(), MaxJsonFileBytes);
}

} // namespace

Result<std::unique_ptr<UiRenderer>> UiRenderer::Create(RenderSystem& render, const std::filesystem::path& shaderDir) {
    auto vs = ReadSource(shaderDir / "ui.vert");
    if (!vs) return vs.GetError();
    auto fs = ReadSource(shaderDir / "ui.frag");
    if (!fs) return fs.GetError();
    auto program = render.CompileShader("ui", vs.Value(), fs.Value());
    if (!program) return program.GetError();
    std::unique_ptr<UiRenderer> r(new UiRenderer());
    r->_program = program.Value();
    r->_gen = GlContext::Generation();
    return r;
}

UiRenderer::~UiRenderer() {
    // GL names mean something only in the context that made them. In a newer context the same
    // numbers may belong to other objects, so they are left alone.
    if (!GlContext::Owns(_gen)) return;
    for (Buffers& b : _buffers) {
        glDeleteVertexArrays(1, &b.Vao);
        glDeleteBuffers(1, &b.Vbo);
        glDeleteBuffers(1, &b.Ibo);
    }
    if (_atlasTexture) glDeleteTextures(1, &_atlasTexture);
}

// Makes a pool entry only when a frame needs more than the pool holds: three meshes make three
// entries, and the next frame reuses them. The reference points into a vector that a later call
// may grow, so finish with it before calling again.
UiRenderer::Buffers& UiRenderer::NextBuffers() {
    if (_nextBuffer == _buffers.size()) {
        Buffers b;
        glGenVertexArrays(1, &b.Vao);
        glGenBuffers(1, &b.Vbo);
        glGenBuffers(1, &b.Ibo);
        // The vertex array records the index buffer binding and, at each glVertexAttribPointer,
        // the vertex buffer bound at that moment. Both must therefore be bound before the
        // attributes are set.
        glBindVertexArray(b.Vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.Vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Ibo);
        const auto stride = GLsizei(sizeof(UiVertex));
        auto attrib = [&](GLuint index, GLint size, size_t offset) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        };
        // Locations and float counts must agree with the inputs of ui.vert and the fields of
        // UiVertex; change them together.
        attrib(0, 2, offsetof(UiVertex, Position));
        attrib(1, 2, offsetof(UiVertex, Uv));
        attrib(2, 4, offsetof(UiVertex, Color));
        attrib(3, 2, offsetof(UiVertex, Local));
        attrib(4, 4, offsetof(UiVertex, Shape));
        glBindVertexArray(0);
        _buffers.push_back(b);
    }
    return _buffers[_nextBuffer++];
}

void UiRenderer::SyncAtlas(GlyphAtlas& atlas) {
    glActiveTexture(GL_TEXTURE0);
    if (!_atlasTexture) glGenTextures(1, &_atlasTexture);
    glBindTexture(GL_TEXTURE_2D, _atlasTexture);
    // Rows are tightly packed, one byte per pixel. With the default alignment of 4, a width of 10
    // would be read as 12 bytes per row and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int first = 0, end = 0;
    bool dirty = atlas.TakeDirtyRows(first, end);
    // A new atlas size needs new storage, because glTexSubImage2D can only write inside what is
    // already allocated. This path sends every row, so the dirty range is not needed.
    if (_atlasVersion != atlas.SizeVersion()) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Width(), atlas.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.Pixels().data());
        // No mipmaps are uploaded, and GL's default minifying filter expects them; without this
        // the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        _atlasVersion = atlas.SizeVersion();
    } else if (dirty) {
        // The end row is exclusive: first 8, end 24 and width 512 sends 16 rows starting at byte
        // 4096.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlas.Width(), end - first, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.Pixels().data() + size_t(first) * size_t(atlas.Width()));
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void UiRenderer::BeginFrame(GlyphAtlas& atlas, bool encodeSrgb) {
    // Rewinding is valid only between frames, as the entries drawn so far would be refilled.
    // Glyphs added to the atlas after this call reach the texture at the next one.
    _nextBuffer = 0;
    _encode = encodeSrgb;
    SyncAtlas(atlas);
}

int UiRenderer::Draw(const UiMesh& mesh, const Mat4& transform, bool depthTest) {
    if (mesh.Empty()) return 0;
    Buffers& b = NextBuffers();
    glBindVertexArray(b.Vao);
    // Orphan and refill: the buffers are rewritten every frame.
    size_t vbytes = mesh.Vertices().size() * sizeof(UiVertex);
    size_t ibytes = mesh.Indices().size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, b.Vbo);
    // Capacity grows with half as much to spare and never shrinks: a need of 1000 bytes allocates
    // 1500, which then serves later meshes up to that size.
    if (vbytes > b.VertexBytes) b.VertexBytes = vbytes * 3 / 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.VertexBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), mesh.Vertices().data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Ibo);
    if (ibytes > b.IndexBytes) b.IndexBytes = ibytes * 3 / 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.IndexBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), mesh.Indices().data());

    _program->Use();
    _program->Set("uTransform", transform);
    _program->Set("uTexture", 0);
    _program->Set("uEncodeSrgb", _encode ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    int calls = 0;
    for (const UiBatch& batch : mesh.Batches()) {
        if (batch.IndexCount == 0) continue;
        // Only Gl batches bring their own texture; the other kinds sample the glyph atlas.
        unsigned texture = batch.Texture.Kind == UiTextureKind::Gl ? batch.Texture.GlName : _atlasTexture;
        glBindTexture(GL_TEXTURE_2D, texture);
        glDrawElements(GL_TRIANGLES, GLsizei(batch.IndexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(batch.FirstIndex) * sizeof(uint32_t)));
        ++calls;
    }
    glBindVertexArray(0);
    // Draw never turns depth testing off on entry, so it must not leak into the next canvas.
    if (depthTest) glDisable(GL_DEPTH_TEST);
    return calls;
}

} // namespace bw
