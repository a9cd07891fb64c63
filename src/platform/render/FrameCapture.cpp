#include "platform/render/FrameCapture.h"

#include <cstring>

#include "platform/render/Gl.h"

#include "platform/render/GlContext.h"

namespace bw {

FrameCapture::FrameCapture() : _gen(GlContext::Generation()) {}

FrameCapture::~FrameCapture() {
    Drop();
    if (GlContext::Owns(_gen))
        for (Slot& s : _slots)
            if (s.Buffer) glDeleteBuffers(1, &s.Buffer);
}

void FrameCapture::Drop() {
    for (Slot& s : _slots) {
        if (s.Fence && GlContext::Owns(_gen)) glDeleteSync(static_cast<GLsync>(s.Fence));
        s.Fence = nullptr;
    }
}

void FrameCapture::Set(Wants wants, Submit submit) {
    if (!wants || !submit) {
        Drop();
        _wants = {};
        _submit = {};
        return;
    }
    _wants = std::move(wants);
    _submit = std::move(submit);
}

int FrameCapture::InFlight() const {
    int n = 0;
    for (const Slot& s : _slots) n += s.Fence != nullptr;
    return n;
}

void FrameCapture::Collect(bool force) {
#ifdef BW_GLES
    // Frames are read back at once there (see AfterFrame): nothing is ever in flight.
    (void)force;
#else
    // Oldest first, so frames reach the recorder in order.
    for (;;) {
        int oldest = -1;
        for (int i = 0; i < int(_slots.size()); ++i)
            if (_slots[size_t(i)].Fence && (oldest < 0 || _order[size_t(i)] < _order[size_t(oldest)])) oldest = i;
        if (oldest < 0) return;
        Slot& s = _slots[size_t(oldest)];
        GLsync fence = static_cast<GLsync>(s.Fence);
        GLenum state = glClientWaitSync(fence, 0, 0);
        bool ready = state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
        if (!ready && (force || s.Age >= 2)) {
            // Two frames on, the read must be done: wait (flushing) rather than grow a backlog.
            state = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 100'000'000);
            ready = state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
        }
        if (!ready) return;
        glDeleteSync(fence);
        s.Fence = nullptr;
        const size_t bytes = size_t(s.Size.x) * size_t(s.Size.y) * 4;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, s.Buffer);
        const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT);
        if (mapped && _submit) {
            std::vector<uint8_t> rgba(bytes);
            std::memcpy(rgba.data(), mapped, bytes);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            _submit(std::move(rgba), s.Size.x, s.Size.y, true, s.Time);
        } else {
            if (mapped) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
    }
#endif
}

void FrameCapture::AfterFrame(IVec2 size, double realTime) {
    if (!GlContext::Owns(_gen)) return;
    for (Slot& s : _slots)
        if (s.Fence) ++s.Age;
    Collect(false);
    if (!_wants || !_submit || size.x <= 0 || size.y <= 0) return;
    if (!_wants(realTime)) return;
#ifdef BW_GLES
    // WebGL 2 cannot map a buffer for reading: the frame is read back at once.
    std::vector<uint8_t> rgba(size_t(size.x) * size_t(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    _submit(std::move(rgba), size.x, size.y, true, realTime);
    return;
#endif
    Slot* free = nullptr;
    for (Slot& s : _slots)
        if (!s.Fence) {
            free = &s;
            break;
        }
    if (!free) {
        Collect(true); // every buffer is busy: finish the oldest now
        for (Slot& s : _slots)
            if (!s.Fence) {
                free = &s;
                break;
            }
        if (!free) return;
    }
    const size_t bytes = size_t(size.x) * size_t(size.y) * 4;
    if (!free->Buffer) glGenBuffers(1, &free->Buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, free->Buffer);
    if (free->Capacity < bytes) {
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
        free->Capacity = bytes;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    free->Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    free->Size = size;
    free->Time = realTime;
    free->Age = 0;
    _order[size_t(free - _slots.data())] = ++_sequence;
}

} // namespace bw
