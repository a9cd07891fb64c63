#include "platform/render/FrameCapture.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/render/Gl.h"
#ifdef BW_GLES
#include <webgl/webgl2.h> // glGetBufferSubData
#endif

#include "platform/render/GlContext.h"

namespace bw {

FrameCapture::FrameCapture() : _gen(GlContext::Generation()) {}

FrameCapture::~FrameCapture() {
    Drop();
    FreeLevels();
    if (GlContext::Owns(_gen))
        for (Slot& s : _slots)
            if (s.Buffer) glDeleteBuffers(1, &s.Buffer);
}

void FrameCapture::FreeLevels() {
    if (GlContext::Owns(_gen))
        for (Level& l : _levels) {
            if (l.Fbo) glDeleteFramebuffers(1, &l.Fbo);
            if (l.Color) glDeleteRenderbuffers(1, &l.Color);
        }
    // The list is emptied even when the context is gone, since its names mean nothing in another
    // one.
    _levels.clear();
}

IVec2 FrameCapture::CaptureSize(IVec2 source, int width) {
    // This also catches a source width of 0, which would divide by zero below. The height is
    // rounded to the nearest pixel: 1366x768 at width 480 gives 269.87, so 270. The 64-bit product
    // cannot overflow.
    if (width <= 0 || width >= source.x) return source;
    const int height = int((int64_t(source.y) * width + source.x / 2) / source.x);
    return {width, std::max(height, 1)};
}

unsigned FrameCapture::Downscale(IVec2 source, IVec2 target) {
    if (source == target) return 0;
    // Halve while more than twice too large (each halving averages 2x2 exactly), then one step to the target.
    std::vector<IVec2> sizes;
    // From 1920x1080 to 480x270 the loop adds 960x540 and stops, as that is exactly twice the
    // target; the target itself is the last level. The clamp keeps either side from shrinking past
    // it.
    for (IVec2 s = source; s.x > 2 * target.x || s.y > 2 * target.y;) {
        s = glm::max((s + 1) / 2, target);
        sizes.push_back(s);
    }
    sizes.push_back(target);
    // The chain is kept between frames and rebuilt only when the window or the wanted width
    // changes its sizes.
    bool rebuild = sizes.size() != _levels.size();
    for (size_t i = 0; !rebuild && i < sizes.size(); ++i) rebuild = _levels[i].Size != sizes[i];
    if (rebuild) {
        FreeLevels();
        for (IVec2 s : sizes) {
            Level l;
            l.Size = s;
            glGenRenderbuffers(1, &l.Color);
            glBindRenderbuffer(GL_RENDERBUFFER, l.Color);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, s.x, s.y);
            glGenFramebuffers(1, &l.Fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, l.Fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, l.Color);
            _levels.push_back(l);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // The bytes are averaged as stored, with no sRGB decoding on the way (as the recorder expects).
    // (WebGL 2 has no such switch: its default framebuffer and these levels are plain RGBA8.)
#ifndef BW_GLES
    const GLboolean srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_FRAMEBUFFER_SRGB);
#endif
    // A scissor box would clip the blits. The test stays off on return.
    glDisable(GL_SCISSOR_TEST);
    unsigned from = 0;
    IVec2 fromSize = source;
    for (const Level& l : _levels) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        if (from == 0) glReadBuffer(GL_BACK);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, l.Fbo);
        glBlitFramebuffer(0, 0, fromSize.x, fromSize.y, 0, 0, l.Size.x, l.Size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        from = l.Fbo;
        fromSize = l.Size;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
#ifndef BW_GLES
    if (srgb) glEnable(GL_FRAMEBUFFER_SRGB);
#endif
    return from;
}

void FrameCapture::Drop() {
    for (Slot& s : _slots) {
        if (s.Fence && GlContext::Owns(_gen)) glDeleteSync(static_cast<GLsync>(s.Fence));
        // Only the fence goes: the pixel buffer and its Capacity stay for the next capture.
        s.Fence = nullptr;
    }
}

void FrameCapture::Set(Wants wants, Submit submit, int width, Buffer buffer) {
    if (!wants || !submit) {
        Drop();
        _wants = {};
        _submit = {};
        _buffer = {};
        return;
    }
    // Reads already in flight are kept here and go to the new callback, each at the size stored in
    // its slot.
    _wants = std::move(wants);
    _submit = std::move(submit);
    _buffer = std::move(buffer);
    _width = width;
}

int FrameCapture::InFlight() const {
    int n = 0;
    for (const Slot& s : _slots) n += s.Fence != nullptr;
    return n;
}

void FrameCapture::Collect() {
    // Oldest first, so frames reach the recorder in order.
    for (;;) {
        int oldest = -1;
        for (int i = 0; i < int(_slots.size()); ++i)
            if (_slots[size_t(i)].Fence && (oldest < 0 || _order[size_t(i)] < _order[size_t(oldest)])) oldest = i;
        if (oldest < 0) return;
        Slot& s = _slots[size_t(oldest)];
        GLsync fence = static_cast<GLsync>(s.Fence);
        // Mapped only once it is ReadAge frames old, when the GPU has long finished it.
        if (s.Age < ReadAge) return;
        GLenum state = glClientWaitSync(fence, 0, 0);
        bool ready = state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
        // Late even so: tried again next frame (the game thread never waits for the GPU);
        // meanwhile a frame that finds every buffer busy is not captured. (In the browser
        // too: WebGL allows no client wait, and copying a read out before its fence has
        // passed makes the page wait for everything the GPU has queued.)
        if (!ready) return;
        glDeleteSync(fence);
        s.Fence = nullptr;
        const size_t bytes = size_t(s.Size.x) * size_t(s.Size.y) * 4;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, s.Buffer);
#ifdef BW_GLES
        // WebGL 2 cannot map a buffer: the bytes are copied out of it.
        if (_submit) {
            std::vector<uint8_t> rgba = _buffer ? _buffer() : std::vector<uint8_t>();
            rgba.resize(bytes);
            glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), rgba.data());
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            _submit(std::move(rgba), s.Size.x, s.Size.y, true, s.Time);
        } else {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
#else
        const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT);
        if (mapped && _submit) {
            std::vector<uint8_t> rgba = _buffer ? _buffer() : std::vector<uint8_t>();
            rgba.resize(bytes); // a reused buffer of this size is not cleared first
            std::memcpy(rgba.data(), mapped, bytes);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            _submit(std::move(rgba), s.Size.x, s.Size.y, true, s.Time);
        } else {
            if (mapped) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
#endif
    }
}

void FrameCapture::BeforeFrame() {
#ifdef BW_GLES
    // In the browser the bytes are copied out before the frame's own drawing is queued:
    // the copy is a round trip to the GPU process, which then has nothing of ours to finish first.
    if (!GlContext::Owns(_gen)) return;
    const auto started = std::chrono::steady_clock::now();
    Collect();
    _seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
#endif
}

void FrameCapture::AfterFrame(IVec2 size, double realTime) {
    if (!GlContext::Owns(_gen)) return;
    const auto started = std::chrono::steady_clock::now();
    struct Timer {
        std::chrono::steady_clock::time_point Start;
        double& Total;
        ~Timer() { Total += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); }
    } timer{started, _seconds};
    for (Slot& s : _slots)
        if (s.Fence) ++s.Age;
    if (!Gles) Collect(); // (the browser's in BeforeFrame)
    if (!_wants || !_submit || size.x <= 0 || size.y <= 0) return;
    // Every buffer still busy: this frame is not asked for, so the next one can be.
    Slot* free = nullptr;
    for (Slot& s : _slots)
        if (!s.Fence) {
            free = &s;
            break;
        }
    if (!free || !_wants(realTime)) return;
    const IVec2 captured = CaptureSize(size, _width);
    const unsigned from = Downscale(size, captured);
    const size_t bytes = size_t(captured.x) * size_t(captured.y) * 4;
    if (!free->Buffer) glGenBuffers(1, &free->Buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, free->Buffer);
    if (free->Capacity < bytes) {
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
        free->Capacity = bytes;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glReadBuffer(from == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, captured.x, captured.y, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    free->Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ++_captured;
    free->Size = captured;
    free->Time = realTime;
    free->Age = 0;
    _order[size_t(free - _slots.data())] = ++_sequence;
}

} // namespace bw
