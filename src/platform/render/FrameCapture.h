// FrameCapture: asynchronous read-back of finished frames for the GIF
// recorder. A frame is read into one of a few pixel-pack buffers with a fence;
// a frame or two later, once the fence has passed, its pixels are copied out
// and handed on, so the game thread never waits for the GPU. Internal to bw_render.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Math.h"

namespace bw {

class FrameCapture {
public:
    using Wants = std::function<bool(double realTime)>;
    using Submit = std::function<void(std::vector<uint8_t> rgba, int width, int height, bool bottomUp, double realTime)>;

    FrameCapture();
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Replaces the callbacks; empty ones stop capturing (frames in flight are dropped).
    void Set(Wants wants, Submit submit);
    // After a complete frame of the default framebuffer (size pixels): hands over
    // finished read-backs, then starts one for this frame when wanted.
    void AfterFrame(IVec2 size, double realTime);
    // Read-backs started and not yet handed over.
    int InFlight() const;

private:
    struct Slot {
        unsigned Buffer = 0;
        void* Fence = nullptr; // GLsync
        size_t Capacity = 0;
        IVec2 Size{0, 0};
        double Time = 0;
        int Age = 0;
    };
    std::array<Slot, 3> _slots;
    uint32_t _gen = 0;
    Wants _wants;
    Submit _submit;
    uint64_t _sequence = 0;
    std::array<uint64_t, 3> _order{};

    void Collect(bool force);
    void Drop();
};

} // namespace bw
