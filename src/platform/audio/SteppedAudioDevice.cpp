/*
 * Turns clock times into absolute mixer frames and renders the difference, so rounding errors do
 * not add up from one Advance to the next.
 */
#include "platform/audio/SteppedAudioDevice.h"

#include <cmath>

#include "platform/audio/AudioMixer.h"

namespace bw {

int64_t ClockFrame(double seconds) { return std::llround(seconds * double(AudioMixer::SampleRate)); }

SteppedAudioDevice::SteppedAudioDevice(double startClock)
    : _startFrame(ClockFrame(startClock)), _rendered(_startFrame) {}

bool SteppedAudioDevice::Start(AudioMixer& mixer, int) {
    _mixer = &mixer;
    return true;
}

void SteppedAudioDevice::Advance(double realClock) {
    // Cleared before the early returns, so without a mixer, or when the clock stood still,
    // LastOutput is empty rather than stale.
    _sink.clear();
    if (!_mixer) return;
    const int64_t target = ClockFrame(realClock);
    if (target <= _rendered) return;
    _sink.resize(size_t(2 * (target - _rendered)));
    _mixer->Render(_sink.data(), int(target - _rendered));
    _rendered = target;
}

void SteppedAudioDevice::Rebase(double realClock) {
    const int64_t frame = ClockFrame(realClock);
    _startFrame += frame - _rendered; // the frames rendered so far still count
    _rendered = frame;
}

} // namespace bw
