// AudioDevice: where the mixer's output goes. A window backend brings the
// sound card's output (Backend::GetAudioDevice: SDL's on the desktop and in the
// browser), which pulls frames on its own thread. Without one (headless, a
// driver that gives no sound, or an output that fails to open) the AudioSystem
// plays through a SteppedAudioDevice, which renders in step with the clock
// into a buffer tests can read. Either way the mixer runs: only the sink differs.
#pragma once

namespace bw {

class AudioMixer;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Starts pulling the mixer's frames (48 kHz, stereo, 32-bit float), about
    // bufferFrames at a time; false, after one log line, when no output opens.
    // The mixer must outlive Stop.
    virtual bool Start(AudioMixer& mixer, int bufferFrames) = 0;
    // Stops pulling (waiting for a running pull to finish) and lets the output go.
    virtual void Stop() = 0;
    // Frame step 9: the real-time clock (s) has reached realClock. A device with a
    // thread of its own ignores it; a stepped device renders up to it here.
    virtual void Advance(double /*realClock*/) {}
    // Frames per pull the output granted (0 while stopped).
    virtual int BufferFrames() const = 0;
};

} // namespace bw
