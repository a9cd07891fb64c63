/*
 * Ties the mixer to the engine's frame. OnRender drops dead sources, updates the live ones and
 * pumps the mixer; without a device it then renders the frames the real-time clock has covered
 * since the last call. _rendered carries the absolute clock position from frame to frame, so
 * rounding errors do not add up.
 */
#include "platform/audio/AudioSystem.h"

#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace bw {
namespace {
int64_t ClockFrames(Engine& engine) {
    return std::llround(engine.GetTime().RealClock * double(AudioMixer::SampleRate));
}
} // namespace

AudioSystem::AudioSystem(Engine& engine, const MixerDef& mixer, const AudioDef& def)
    : _engine(engine), _def(def), _mixer(mixer, def.MaxVoices) {
    if (!engine.GetBackend().HasWindow())
        Log::Info("audio: headless, no output device; the mixer runs in step with the clock");
    else if (!def.OpenDevice)
        Log::Info("audio: the output device is turned off; the mixer runs in step with the clock");
    else
        _device = AudioDevice::Open(_mixer, def.BufferFrames);
    // Starts at the current clock, so time that passed before construction is not rendered as one
    // burst by the first OnRender.
    _startFrame = _rendered = ClockFrames(engine);
}

// Closes the device before any member is destroyed; member order alone would destroy _sources and
// _sink first.
AudioSystem::~AudioSystem() { _device.reset(); }

void AudioSystem::Track(AudioSource& source) { _sources.emplace_back(&source); }

Result<std::shared_ptr<AudioClip>> AudioSystem::ReloadClip(std::string_view relPath) {
    Assets& assets = _engine.GetAssets();
    // Must come before Reload: the sources are matched below by pointer against the old clip.
    auto old = assets.Load<AudioClip>(relPath);
    auto fresh = assets.Reload(relPath);
    if (!fresh) return fresh.GetError();
    auto clip = std::dynamic_pointer_cast<AudioClip>(fresh.Value());
    if (!clip) return MakeError(ErrorCode::WrongType, std::string(relPath) + ": is not an audio clip");
    if (!old) return clip;
    for (const Ref<AudioSource>& s : _sources)
        if (AudioSource* source = s.Get(); source && source->Clip == old.Value()) source->SwapClip(clip);
    return clip;
}

void AudioSystem::OnRender(Engine& engine) {
    std::erase_if(_sources, [](const Ref<AudioSource>& s) { return s.Empty(); });
    for (const Ref<AudioSource>& s : _sources)
        if (AudioSource* source = s.Get()) source->FollowActivity();
    _mixer.SetPaused(_paused || engine.Paused());
    _mixer.Pump();
    _sink.clear();
    if (_device || !_def.StepWithClock) return;
    const int64_t target = ClockFrames(engine);
    if (target <= _rendered) return;
    // Two floats per frame: at 48 kHz a step of 1/60 s is 800 frames, so 1600 floats.
    _sink.resize(size_t(2 * (target - _rendered)));
    _mixer.Render(_sink.data(), int(target - _rendered));
    _rendered = target;
}

} // namespace bw
