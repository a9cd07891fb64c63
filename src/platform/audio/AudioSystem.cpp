/*
 * Ties one mixer to whatever renders it: the backend's device if it starts, otherwise the stepped
 * device driven by the engine's clock. Each frame OnRender updates the tracked sources, passes the
 * pause state on, pumps the mixer and then advances the renderer.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace bw {
AudioSystem::AudioSystem(Engine& engine, const MixerDef& mixer, const AudioDef& def)
    : _engine(engine), _def(def), _mixer(mixer, def.MaxVoices), _stepped(engine.GetTime().RealClock) {
    AudioDevice* device = engine.GetBackend().GetAudioDevice();
    if (!device) Log::Info("audio: headless, no output device; the mixer runs in step with the clock");
    else if (!def.OpenDevice)
        Log::Info("audio: the output device is turned off; the mixer runs in step with the clock");
    else if (device->Start(_mixer, def.BufferFrames)) _device = device;
    if (!_device && def.StepWithClock) _stepped.Start(_mixer, def.BufferFrames);
}

AudioSystem::~AudioSystem() {
    if (_device) _device->Stop();
}

void AudioSystem::Track(AudioSource& source) { _sources.emplace_back(&source); }

Result<std::shared_ptr<AudioClip>> AudioSystem::ReloadClip(std::string_view relPath) {
    Assets& assets = _engine.GetAssets();
    // Fetched before the reload, because comparing with the old clip is how the loop below finds
    // the sources to switch.
    auto old = assets.Load<AudioClip>(relPath);
    auto fresh = assets.Reload(relPath);
    if (!fresh) return fresh.GetError();
    auto clip = std::dynamic_pointer_cast<AudioClip>(fresh.Value());
    if (!clip) return MakeError(ErrorCode::WrongType, std::string(relPath) + ": is not an audio clip");
    // With no old clip to compare with, there is no source to switch.
    if (!old) return clip;
    for (const Ref<AudioSource>& s : _sources)
        if (AudioSource* source = s.Get(); source && source->Clip == old.Value()) source->SwapClip(clip);
    return clip;
}

void AudioSystem::OnSimulationClocks(Engine& engine, SimulationStart&, bool planned) {
    // Mixing the whole jump would render every second the recording had run before this run
    // (minutes of sound, in one frame) for nothing anyone hears.
    if (planned && !_device) _stepped.Rebase(engine.GetTime().RealClock);
}

void AudioSystem::OnRender(Engine& engine) {
    std::erase_if(_sources, [](const Ref<AudioSource>& s) { return s.Empty(); });
    for (const Ref<AudioSource>& s : _sources)
        if (AudioSource* source = s.Get()) source->FollowActivity();
    // The app's pause and the engine's are joined here, so ending one does not lift the other.
    _mixer.SetPaused(_paused || engine.Paused());
    // Comes after the sources were followed and before the renderer advances, so stops for
    // inactive objects are already issued when this frame's sound is rendered.
    _mixer.Pump();
    if (_device) _device->Advance(engine.GetTime().RealClock);
    else _stepped.Advance(engine.GetTime().RealClock);
}

} // namespace bw
