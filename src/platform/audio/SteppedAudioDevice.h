// SteppedAudioDevice: the output of a run without a sound card. At each frame's
// Advance it renders exactly the frames that the real-time clock moved on since
// the last one, into a buffer (LastOutput) that tests and tools listen to. So
// one-shots end, and IsPlaying turns false, after the same game frames as with
// a sound card. Frames count from the clock time the device was made at.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace bw {

class SteppedAudioDevice : public AudioDevice {
public:
    // startClock: the real-time clock (s) at Start, from which frames are counted.
    explicit SteppedAudioDevice(double startClock = 0.0);

    bool Start(AudioMixer& mixer, int bufferFrames) override;
    void Stop() override { _mixer = nullptr; }
    void Advance(double realClock) override;
    int BufferFrames() const override { return 0; }
    // The clock was set (a replay's run starts at its recorded clocks): the next Advance
    // renders from there, not the span the clock jumped over.
    void Rebase(double realClock);

    // The interleaved stereo frames the latest Advance rendered.
    const std::vector<float>& LastOutput() const { return _sink; }
    // Frames rendered since the start clock.
    int64_t RenderedFrames() const { return _rendered - _startFrame; }

private:
    AudioMixer* _mixer = nullptr;
    int64_t _startFrame = 0;
    int64_t _rendered = 0; // the clock's frame rendered up to (absolute)
    std::vector<float> _sink;
};

// The mixer frame (at 48 kHz) that a clock time (s) falls on.
int64_t ClockFrame(double seconds);

} // namespace bw
