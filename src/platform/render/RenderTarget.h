// RenderTarget: an offscreen framebuffer with a colour texture (sRGB RGBA8,
// straight alpha) and a depth buffer, for 3D shown inside the UI (the menu's
// knife preview). Owned by whoever draws into it; GL storage is made at the
// first draw and remade after Resize. Its texture can be bound like any other.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace bw {

class RenderTarget {
public:
    // A target of size pixels (each side at least 1).
    explicit RenderTarget(IVec2 size = {256, 256});
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    IVec2 Size() const { return _size; }
    // Changes the size in pixels (clamped to 1..8192); storage is remade at the next draw.
    void Resize(IVec2 size);
    // GL name of the colour texture (sRGB: sample it for linear light), 0 until first drawn into.
    unsigned ColorTexture() const { return _color; }
    // Whether the target holds a drawn image.
    bool Ready() const { return _color != 0 && _drawn; }

    // Renderer use (needs a live GL context)
    // Makes the storage if needed, binds the framebuffer and sets the viewport; false on failure.
    bool Bind();

private:
    IVec2 _size;
    uint32_t _gen = 0;
    unsigned _fbo = 0, _color = 0, _depth = 0;
    IVec2 _allocated{0, 0};
    bool _drawn = false;
    bool _failed = false;

    void FreeGpu();
};

} // namespace bw
