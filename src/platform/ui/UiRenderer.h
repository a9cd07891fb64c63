// UiRenderer: the GL side of the UI: the UI shader program (assets
// shaders/ui.vert and ui.frag), the glyph atlas texture (rows uploaded as
// glyphs are added), and one vertex and index buffer per canvas drawn in a
// frame, refilled each frame. Draws a UiMesh batch by batch with straight
// alpha blending into the framebuffer RenderSystem::BeginOverlay bound,
// writing linear colour (or encoding sRGB itself when the framebuffer cannot).
// Needs a live GL context; made by the UiSystem on the first windowed frame.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"

namespace bw {

class GlyphAtlas;
class RenderSystem;
class ShaderProgram;
class UiMesh;

class UiRenderer {
public:
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Compiles the UI shader from shaderDir; fails with the file or GLSL fault.
    static Result<std::unique_ptr<UiRenderer>> Create(RenderSystem& render, const std::filesystem::path& shaderDir);

    // Starts a frame's canvases: buffers are handed out again from the first.
    void BeginFrame(GlyphAtlas& atlas, bool encodeSrgb);
    // Draws one canvas's mesh; transform maps canvas units to clip space;
    // depthTest hides it behind nearer scene geometry. Returns draw calls issued.
    int Draw(const UiMesh& mesh, const Mat4& transform, bool depthTest = false);

private:
    UiRenderer() = default;

    struct Buffers {
        unsigned Vao = 0, Vbo = 0, Ibo = 0;
        size_t VertexBytes = 0, IndexBytes = 0;
    };
    std::shared_ptr<ShaderProgram> _program;
    std::vector<Buffers> _buffers;
    size_t _nextBuffer = 0;
    unsigned _atlasTexture = 0;
    uint32_t _atlasVersion = 0;
    uint32_t _gen = 0;
    bool _encode = false;

    Buffers& NextBuffers();
    void SyncAtlas(GlyphAtlas& atlas);
};

} // namespace bw
