// FramePacer: holds the frame loop to a target rate. Each frame ends at a
// deadline one period after the previous one. The wait sleeps until shortly
// before the deadline and spins only the last fraction of a millisecond: how
// far short it stops follows how much this machine's sleeps overshoot (learnt
// from each sleep, fading back when they get punctual again), so a frame
// neither ends late nor burns a core spinning. A frame that overran starts a
// fresh schedule instead of rushing to catch up.
#pragma once

#include <cstdint>
#include <functional>

namespace bw {

class FramePacer {
public:
    // now() returns a monotonic counter with frequency ticks per second; sleep(us) sleeps microseconds.
    FramePacer(std::function<uint64_t()> now, uint64_t frequency, std::function<void(uint32_t us)> sleep);
    // Waits until the end of the current frame at targetFps (<= 0: returns at once).
    void Wait(int targetFps);
    // Counter value at which the last waited frame ended (0 before the first).
    uint64_t Deadline() const { return _deadline; }
    // How long before a deadline the sleeping stops (microseconds): the learnt overshoot and a margin.
    uint32_t SpinMicroseconds() const;

    static constexpr uint32_t MarginMicroseconds = 100;    // spun on top of the overshoot
    static constexpr uint32_t MaxSlackMicroseconds = 2000; // overshoots beyond this are not waited out

private:
    std::function<uint64_t()> _now;
    uint64_t _frequency;
    std::function<void(uint32_t)> _sleep;
    uint64_t _deadline = 0;
    int _fps = 0;
    uint32_t _slackUs = 250; // expected overshoot of a sleep (microseconds)

    uint64_t Ticks(uint64_t microseconds) const { return microseconds * _frequency / 1'000'000; }
    uint64_t Micros(uint64_t ticks) const { return ticks * 1'000'000 / _frequency; }
};

} // namespace bw
