#include "platform/backend/sdl/FramePacer.h"

#include <algorithm>

namespace bw {

FramePacer::FramePacer(std::function<uint64_t()> now, uint64_t frequency, std::function<void(uint32_t us)> sleep)
    : _now(std::move(now)), _frequency(frequency ? frequency : 1), _sleep(std::move(sleep)) {}

uint32_t FramePacer::SpinMicroseconds() const { return _slackUs + MarginMicroseconds; }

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
    for (;;) {
        const uint64_t t = _now();
        const uint64_t guard = Ticks(SpinMicroseconds());
        if (t >= _deadline || _deadline - t <= guard) break;
        const uint64_t request = std::min<uint64_t>(Micros(_deadline - t - guard), 1'000'000);
        if (request == 0) break;
        _sleep(uint32_t(request));
        // Learn the overshoot at once; let it fade by an eighth a sleep once sleeps are punctual again.
        const uint64_t slept = Micros(_now() - t);
        const uint64_t over = slept > request ? slept - request : 0;
        _slackUs =
            uint32_t(std::min<uint64_t>(std::max<uint64_t>(over, _slackUs - _slackUs / 8), MaxSlackMicroseconds));
    }
    while (_now() < _deadline) {
        // spin: the last stretch is shorter than a sleep can hit
    }
}

} // namespace bw
