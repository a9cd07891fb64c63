// FrameCapture: asynchronous read-back of finished frames for the GIF
// recorder. A finished frame is first scaled down on the GPU to the width the
// recorder keeps (halving blits, each an exact 2x2 average, then one last
// linear step), so a quarter or less of its pixels cross to the CPU. That
// small image is read into one of a ring of pixel-pack buffers with a fence,
// and mapped two frames later once its fence has passed (asked without waiting,
// else again the next frame), into a buffer the recorder hands back for reuse:
// the game thread neither waits for the GPU nor zero-fills fresh memory. A
// frame that finds all buffers still busy is not captured. WebGL 2 maps no buffers: there the bytes
// are copied out (glGetBufferSubData) once the fence has passed, before the next
// frame's drawing is queued. Internal to bw_render.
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
    using Submit =
        std::function<void(std::vector<uint8_t> rgba, int width, int height, bool bottomUp, double realTime)>;
    using Buffer = std::function<std::vector<uint8_t>()>; // a used buffer to fill again (any size), or an empty one

    static constexpr int Ring = 3;    // pixel-pack buffers in flight
    static constexpr int ReadAge = 2; // frames between a read-back and its map

    FrameCapture();
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Replaces the callbacks; empty ones stop capturing (frames in flight are dropped).
    // width > 0 scales captured frames to that width (the height by aspect, never upscaled).
    void Set(Wants wants, Submit submit, int width = 0, Buffer buffer = {});
    // Before a frame is drawn: in the browser, hands over the read-backs old enough whose
    // fences have passed (elsewhere AfterFrame does).
    void BeforeFrame();
    // After a complete frame of the default framebuffer (size pixels): hands over
    // read-backs that are old enough, then starts one for this frame when wanted.
    void AfterFrame(IVec2 size, double realTime);
    // Read-backs started and not yet handed over.
    int InFlight() const;
    // Frames read back so far and the game thread's time spent capturing (s):
    // scaling, starting read-backs, mapping and copying, handing over.
    int Captured() const { return _captured; }
    double Seconds() const { return _seconds; }
    // The size a frame of source pixels is captured at.
    static IVec2 CaptureSize(IVec2 source, int width);

private:
    struct Slot {
        unsigned Buffer = 0;
        void* Fence = nullptr; // GLsync
        size_t Capacity = 0;
        IVec2 Size{0, 0};
        double Time = 0;
        int Age = 0;
    };
    struct Level {
        unsigned Fbo = 0, Color = 0;
        IVec2 Size{0, 0};
    };
    std::array<Slot, Ring> _slots;
    std::vector<Level> _levels; // the downscale chain, largest first
    uint32_t _gen = 0;
    Wants _wants;
    Submit _submit;
    Buffer _buffer;
    int _width = 0;
    uint64_t _sequence = 0;
    int _captured = 0;
    double _seconds = 0;
    std::array<uint64_t, Ring> _order{};

    // Hands over, oldest first, the read-backs old enough whose fences have passed.
    void Collect();
    void Drop();
    void FreeLevels();
    // Scales the default framebuffer down into the chain; returns the framebuffer to read (0: the window's).
    unsigned Downscale(IVec2 source, IVec2 target);
};

} // namespace bw
