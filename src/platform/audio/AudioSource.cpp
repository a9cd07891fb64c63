/*
 * Turns requests for a clip or a one-shot into mixer voices and keeps those voices in line with
 * the object's activity. Play and PlayOneShot pass through CanPlay, which first brings _running up
 * to date, and then keep the voice id the mixer returns in _main or _oneShots. Later stops, level
 * changes and queries work through those ids. Activity reaches the source from its component
 * callbacks and from FollowActivity, and _running holds the outcome.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace bw {

// Field types

void FieldTraits<MixerGroupName>::Read(const Json& j, MixerGroupName& v, LoadContext& ctx) {
    ctx.ExpectString(j);
    std::string name = j.get<std::string>();
    // The name is checked only while an engine with an audio system exists. Otherwise it is
    // accepted as it is, and OutputGroup falls back to the root group with a warning if it turns
    // out unknown.
    if (!name.empty() && Engine::Exists())
        if (AudioSystem* audio = Engine::Get().GetSystem<AudioSystem>(); audio && !audio->Mixer().FindGroup(name)) {
            std::string groups;
            for (int i = 0; i < audio->Mixer().GroupCount(); ++i)
                groups += (i ? ", " : "") + audio->Mixer().GroupAt(i).Name();
            ctx.Fail(ErrorCode::InvalidValue, "no mixer group \"" + name + "\" (one of: " + groups + ")");
        }
    v.Name = std::move(name);
}

// Source

void AudioSource::Register() {
    Registry::Global()
        .Component<AudioSource>("AudioSource")
        .Field("Clip", &AudioSource::Clip)
        .Field("Loop", &AudioSource::Loop)
        .Field("PlayOnCreate", &AudioSource::PlayOnCreate)
        .Field("Volume", &AudioSource::Volume)
        .Field("Output", &AudioSource::Output)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

AudioMixer* AudioSource::Mixer() const {
    if (!Engine::Exists()) return nullptr;
    AudioSystem* audio = Engine::Get().GetSystem<AudioSystem>();
    return audio ? &audio->Mixer() : nullptr;
}

AudioMixerGroup* AudioSource::OutputGroup() const {
    AudioMixer* mixer = Mixer();
    if (!mixer) return nullptr;
    if (Output.Name.empty()) return &mixer->Master();
    if (AudioMixerGroup* g = mixer->FindGroup(Output.Name)) return g;
    Log::Warning("AudioSource on " + Name() + ": no mixer group \"" + Output.Name + "\"; playing through " +
                 mixer->Master().Name());
    return &mixer->Master();
}

bool AudioSource::CanPlay(const char* what) {
    FollowActivity();
    if (!_running) {
        Log::Warning(std::string("AudioSource on ") + (GetGameObject() ? Name() : "?") + ": cannot " + what +
                     " while the object is inactive or outside a loaded scene");
        return false;
    }
    return Mixer() != nullptr; // no audio installed: silently nothing
}

void AudioSource::Prune() {
    AudioMixer* mixer = Mixer();
    if (!mixer) return;
    // Forgets one-shots that ended by themselves, so the list does not grow with each sound
    // played.
    std::erase_if(_oneShots, [mixer](const Sound& s) { return !mixer->IsPlaying(s.Voice); });
}

void AudioSource::Play() {
    if (!CanPlay("play")) return;
    if (!Clip) {
        Log::Warning("AudioSource on " + Name() + ": Play without a clip");
        return;
    }
    AudioMixer& mixer = *Mixer();
    mixer.Stop(_main.Voice);
    _main.Voice = mixer.Play(Clip, *OutputGroup(), Volume, Loop);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!CanPlay("play a one-shot")) return;
    if (!clip) {
        Log::Warning("AudioSource on " + Name() + ": PlayOneShot without a clip");
        return;
    }
    Prune();
    // The scale is stored apart from Volume so that OnUpdate can work out the level again: scale
    // 0.4 at Volume 0.5 starts at 0.2, and raising Volume to 1 gives 0.4.
    float scale = std::clamp(volumeScale, 0.0f, 1.0f);
    VoiceId voice = Mixer()->Play(clip, *OutputGroup(), Volume * scale, false);
    if (voice.Valid()) _oneShots.push_back({voice, scale});
}

void AudioSource::StopAll() {
    if (AudioMixer* mixer = Mixer()) {
        mixer->Stop(_main.Voice);
        for (const Sound& s : _oneShots) mixer->Stop(s.Voice);
    }
    _main = {};
    _oneShots.clear();
}

void AudioSource::Stop() { StopAll(); }

void AudioSource::SwapClip(std::shared_ptr<AudioClip> clip) {
    AudioMixer* mixer = Mixer();
    // Only the own clip counts here: a source with nothing but one-shots sounding takes the new
    // clip without starting it.
    const bool sounding = mixer && _running && IsActive() && mixer->IsPlaying(_main.Voice);
    Clip = std::move(clip);
    if (sounding) Play();
}

bool AudioSource::IsPlaying() const {
    AudioMixer* mixer = Mixer();
    // Activity is asked directly, because _running may lag until the next FollowActivity.
    if (!mixer || !_running || !IsActive()) return false;
    if (mixer->IsPlaying(_main.Voice)) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(),
                       [mixer](const Sound& s) { return mixer->IsPlaying(s.Voice); });
}

void AudioSource::FollowActivity() {
    const bool running = Created() && IsActive();
    if (running == _running) return;
    // Must be set before Play, which comes back here through CanPlay; the equal flags then end the
    // recursion.
    _running = running;
    if (!running) StopAll();
    else if (PlayOnCreate && Clip) Play();
}

void AudioSource::OnCreate() {
    // Set first so that the FollowActivity inside Play sees no change; otherwise it would start
    // the clip itself and Play would then start it again.
    _running = true;
    if (Engine::Exists())
        if (AudioSystem* audio = Engine::Get().GetSystem<AudioSystem>()) audio->Track(*this);
    if (PlayOnCreate && Clip) Play();
}

void AudioSource::OnUpdate() {
    // New voices get Volume directly from Play, so this only serves later changes. A source
    // created at 0.5 still sends its level once, as _sentVolume begins at 1.
    if (Volume.Value == _sentVolume) return;
    _sentVolume = Volume;
    if (AudioMixer* mixer = Mixer()) {
        mixer->SetVolume(_main.Voice, Volume);
        Prune();
        for (const Sound& s : _oneShots) mixer->SetVolume(s.Voice, Volume * s.Scale);
    }
}

void AudioSource::OnActiveChanged(bool) { FollowActivity(); }

void AudioSource::OnDestroy() {
    StopAll();
    _running = false;
}

} // namespace bw
