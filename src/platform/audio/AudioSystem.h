// AudioSystem: the engine system that owns the game's mixer and plays it
// through the backend's output device (AudioDevice.h), whose thread renders it.
//
// Without a device (headless backend, SDL's dummy driver, or a device that
// failed to open) the mixer runs in step with the engine's real-time clock
// (SteppedAudioDevice): at frame step 9 it renders exactly the frames that the
// frame's unscaled time covers, into a sink (LastOutput) that tests can read.
// So one-shots end, and IsPlaying turns false, after the same game frames as
// with a device. With StepWithClock off, nothing renders unless the caller
// calls Mixer().Render().
//
// Muting silences everything while voices play on; pausing (SetPaused, or the
// engine pausing when the window loses focus) silences everything and holds
// every voice until play resumes. Neither touches the exposed parameters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/SteppedAudioDevice.h"
#include "platform/core/Object.h"
#include "platform/core/Result.h"
#include "platform/core/System.h"

namespace bw {

class AudioClip;
class AudioSource;

struct AudioDef {
    std::string MixerFile = "mixer.json"; // under the assets root; "" = the built-in layout (DefaultMixerDef)
    bool OpenDevice = true;               // play through the backend's output device when it has one
    int BufferFrames = 512;               // device buffer, frames (about 10.7 ms)
    int MaxVoices = 64;                   // sounds that can play at once
    bool StepWithClock = true;            // without a device, render in step with the clock (see above)
};

class AudioSystem : public System {
public:
    AudioSystem(Engine& engine, const MixerDef& mixer, const AudioDef& def);
    ~AudioSystem() override;

    AudioMixer& Mixer() { return _mixer; }
    // Whether an output device is open (else the clock steps the mixer, or nothing does).
    bool HasDevice() const { return _device != nullptr; }

    // The app's mute-all switch.
    void SetMuted(bool muted) { _mixer.SetMuted(muted); }
    bool Muted() const { return _mixer.Muted(); }
    // The app's pause: silence, voices held (the engine's own pause holds them too).
    void SetPaused(bool paused) { _paused = paused; }
    bool Paused() const { return _paused; }

    // Without a device: the interleaved stereo frames the latest frame rendered.
    const std::vector<float>& LastOutput() const { return _stepped.LastOutput(); }
    // Without a device: frames rendered by the clock so far.
    int64_t RenderedFrames() const { return _stepped.RenderedFrames(); }

    // Keeps a created source in step with its object's activity each frame.
    void Track(AudioSource& source);

    // Loads the clip file at relPath again (content that arrives after the start, as
    // in the browser) and gives the new clip to every source whose own clip was the
    // old one: a source that was playing it plays the new one from its start. On
    // failure the sources and the cache keep the old clip.
    Result<std::shared_ptr<AudioClip>> ReloadClip(std::string_view relPath);

    void OnRender(Engine& engine) override;
    // A replay starts its run at the clocks it recorded: the stepped mixer goes on from there.
    void OnSimulationClocks(Engine& engine, SimulationStart& start, bool planned) override;

private:
    Engine& _engine;
    AudioDef _def;
    AudioMixer _mixer;
    AudioDevice* _device = nullptr; // the backend's, started on the mixer; stopped before the mixer goes
    SteppedAudioDevice _stepped;    // renders in step with the clock when there is no device
    bool _paused = false;
    std::vector<Ref<AudioSource>> _sources;
};

} // namespace bw
