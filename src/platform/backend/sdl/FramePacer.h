// FramePacer: holds the frame loop to a target rate. Each frame ends at a
// deadline one period after the previous one; the wait sleeps for the bulk
// and spins the last millisecond, as sleeps overshoot by up to a
// millisecond or two. A frame that overran starts a fresh schedule instead
// of rushing to catch up.
#pragma once

#include <cstdint>
#include <functional>

namespace bw {

class FramePacer {
public:
    // now() returns a monotonic counter with frequency ticks per second; sleep(ms) sleeps.
    FramePacer(std::function<uint64_t()> now, uint64_t frequency, std::function<void(uint32_t ms)> sleep);
    // Waits until the end of the current frame at targetFps (<= 0: returns at once).
    void Wait(int targetFps);
    // Counter value at which the last waited frame ended (0 before the first).
    uint64_t Deadline() const { return _deadline; }

private:
    std::function<uint64_t()> _now;
    uint64_t _frequency;
    std::function<void(uint32_t)> _sleep;
    uint64_t _deadline = 0;
    int _fps = 0;
};

} // namespace bw
