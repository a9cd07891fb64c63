/*
 * Keeps an offscreen framebuffer whose GL storage is made lazily. Changing the size only records
 * the wanted size; the next bind compares it with the allocated one and makes or respecifies the
 * storage. A generation number ties the GL names to the context that made them, and a failed
 * allocation is remembered until the size changes.
 */
#include "platform/render/RenderTarget.h"

#include "platform/render/Gl.h"

#include "platform/core/Log.h"
#include "platform/render/GlContext.h"

namespace bw {

namespace {
// Keeps zero or huge sides away from GL: 0 x 9000 becomes 1 x 8192.
IVec2 ClampSize(IVec2 s) { return glm::clamp(s, IVec2(1), IVec2(8192)); }
} // namespace

RenderTarget::RenderTarget(IVec2 size) : _size(ClampSize(size)) {}

RenderTarget::~RenderTarget() { FreeGpu(); }

void RenderTarget::Resize(IVec2 size) {
    IVec2 s = ClampSize(size);
    if (s == _size) return;
    _size = s;
    // A size that failed says nothing about another one, so the next bind may try again.
    _failed = false;
}

void RenderTarget::FreeGpu() {
    if (GlContext::Owns(_gen)) {
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
        if (_color) glDeleteTextures(1, &_color);
        if (_depth) glDeleteRenderbuffers(1, &_depth);
    }
    _fbo = _color = _depth = 0;
    _allocated = IVec2(0);
    _gen = 0;
    _drawn = false;
}

bool RenderTarget::Bind() {
    if (!GlContext::Live()) return false;
    // Names from an earlier context mean nothing in this one, so they are forgotten, not deleted.
    // Zeroing the allocated size forces the storage to be made below.
    if (_gen != GlContext::Generation()) {
        _fbo = _color = _depth = 0;
        _allocated = IVec2(0);
        _gen = 0;
        _drawn = false;
    }
    if (_failed) return false;
    if (_allocated != _size) {
        // Names are generated once per context. A resize respecifies the storage under the same
        // names, so a colour texture name handed out earlier keeps working.
        if (!_fbo) {
            _gen = GlContext::Generation();
            glGenFramebuffers(1, &_fbo);
            glGenTextures(1, &_color);
            glGenRenderbuffers(1, &_depth);
        }
        glBindTexture(GL_TEXTURE_2D, _color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, _size.x, _size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has no mipmaps, and GL's default minifying filter would need them to sample
        // it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, _depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, _size.x, _size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("render target " + std::to_string(_size.x) + " x " + std::to_string(_size.y) +
                       ": framebuffer incomplete (status " + std::to_string(status) + "); it stays empty");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            _failed = true;
            return false;
        }
        _allocated = _size;
        _drawn = false;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    }
    glViewport(0, 0, _size.x, _size.y);
    _drawn = true;
    return true;
}

} // namespace bw
