#include "platform/backend/sdl/FramePacer.h"

namespace bw {

FramePacer::FramePacer(std::function<uint64_t()> now, uint64_t frequency, std::function<void(uint32_t ms)> sleep)
    : _now(std::move(now)), _frequency(frequency ? frequency : 1), _sleep(std::move(sleep)) {}

void FramePacer::Wait(int targetFps) {
    const uint64_t now = _now();
    if (targetFps <= 0) {
        _deadline = 0;
        _fps = targetFps;
        return;
    }
    const uint64_t period = _frequency / uint64_t(targetFps);
    if (_deadline == 0 || targetFps != _fps) {
        // First paced frame (or a new rate): the schedule starts here.
        _fps = targetFps;
        _deadline = now;
        return;
    }
    _deadline += period;
    if (now >= _deadline) {
        _deadline = now; // late: no catching up
        return;
    }
    // Sleep while more than about a millisecond and a half remains, then spin.
    const uint64_t spin = _frequency / 1000 * 3 / 2;
    for (;;) {
        const uint64_t t = _now();
        if (t >= _deadline || _deadline - t <= spin) break;
        const uint32_t ms = uint32_t((_deadline - t - spin) * 1000 / _frequency);
        if (ms == 0) break;
        _sleep(ms);
    }
    while (_now() < _deadline) {
        // spin: the last stretch is too short for the scheduler to hit
    }
}

} // namespace bw
