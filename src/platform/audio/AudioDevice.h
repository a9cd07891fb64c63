// AudioDevice: the SDL audio output (48 kHz, stereo, 32-bit float, a small
// buffer) whose callback thread renders the mixer. Only the AudioSystem opens
// one, and only when a window backend runs and a real driver is available.
#pragma once

#include <cstdint>
#include <memory>

namespace bw {

class AudioMixer;

class AudioDevice {
  public:
    // Opens the default output pulling from mixer; null (after one log line) when
    // there is no usable device. The mixer must outlive the device.
    static std::unique_ptr<AudioDevice> Open(AudioMixer& mixer, int bufferFrames);
    // Stops the callback (waiting for a running one to finish) and closes the device.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Frames per callback the driver granted.
    int BufferFrames() const { return _bufferFrames; }

  private:
    AudioDevice(uint32_t id, int bufferFrames) : _id(id), _bufferFrames(bufferFrames) {}
    uint32_t _id;
    int _bufferFrames;
};

} // namespace bw
