// SdlAudioDevice: the sound card's output through SDL (48 kHz, stereo, 32-bit
// float, a small buffer), whose callback thread renders the mixer. The desktop
// and the browser backends each own one. SDL's dummy driver counts as no
// output: Start refuses it, so the mixer is stepped with the clock instead.
#pragma once

#include <cstdint>

#include "platform/audio/AudioDevice.h"

namespace bw {

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override { Stop(); }
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the default output pulling from mixer.
    bool Start(AudioMixer& mixer, int bufferFrames) override;
    // Stops the callback (waiting for a running one to finish) and closes the device.
    void Stop() override;
    int BufferFrames() const override { return _bufferFrames; }

private:
    uint32_t _id = 0; // SDL_AudioDeviceID; 0 while stopped
    int _bufferFrames = 0;
};

} // namespace bw
