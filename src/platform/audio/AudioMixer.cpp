/*
 * Builds the game thread's side of the mixer from a definition and turns voice calls into commands
 * for the renderer. Parameter changes skip the queue and go straight into atomics, so they need no
 * free space in it. A voice call checks its slot and generation, then passes through Send, which
 * holds commands back while the queue is full. Pump works the other way: it retries held commands
 * and frees the slots of voices reported as ended. Play, IsPlaying and ActiveVoices pump first, so
 * their answers include the endings reported so far.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/audio/MixerRenderer.h"
#include "platform/core/Log.h"

namespace bw {
namespace {
constexpr size_t CommandCapacity = 1024;
} // namespace

AudioMixer::AudioMixer(const MixerDef& def, int maxVoices)
    : _def(def), _commands(CommandCapacity), _events(size_t(std::max(maxVoices, 1))) {
    assert(!def.Groups.empty() && def.Groups[0].Parent < 0 && "AudioMixer: the definition needs a root group first");
    // The upper limit comes from commands carrying the slot as a uint16_t.
    assert(maxVoices > 0 && maxVoices <= 65535 && "AudioMixer: maxVoices must be 1 to 65535");

    int effects = 0;
    for (size_t i = 0; i < def.Groups.size(); ++i) {
        const MixerGroupDef& g = def.Groups[i];
        // The parent pointer is looked up among the groups already built, so a parent has to
        // precede its children.
        assert((g.Parent < int(i)) && "AudioMixer: a group's parent must come before it");
        AudioMixerGroup* parent = g.Parent >= 0 ? _groups[size_t(g.Parent)].get() : nullptr;
        _groups.push_back(std::make_unique<AudioMixerGroup>(*this, g.Name, int(i), parent));
        // Effects of all groups share one flat array, and this is where each group's part begins.
        // Groups with 2, 0 and 1 effects start at 0, 2 and 2, and the total is 3.
        _firstEffect.push_back(effects);
        effects += int(g.Effects.size());
    }
    _controls.GroupGainDb = std::make_unique<std::atomic<float>[]>(def.Groups.size());
    _controls.EffectValue = std::make_unique<std::atomic<float>[]>(size_t(std::max(effects, 1)));
    for (size_t i = 0; i < def.Groups.size(); ++i) {
        _controls.GroupGainDb[i].store(def.Groups[i].GainDb);
        for (size_t e = 0; e < def.Groups[i].Effects.size(); ++e)
            _controls.EffectValue[size_t(_firstEffect[i]) + e].store(def.Groups[i].Effects[e].CutoffHz);
    }
    for (const MixerParameterDef& p : def.Parameters) _parameters.push_back({p.Name, p.Value, p.Targets});

    _voices.resize(size_t(maxVoices));
    // Created last because it is handed the controls and queues set up above. As the last member
    // declared, it is also destroyed before them.
    _renderer = std::make_unique<MixerRenderer>(_def, maxVoices, float(SampleRate), _controls, _commands, _events);
}

// Defined here, where MixerRenderer is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
AudioMixer::~AudioMixer() = default;

// Parameters

int AudioMixer::Find(std::string_view name) const {
    for (size_t i = 0; i < _parameters.size(); ++i)
        if (_parameters[i].Name == name) return int(i);
    return -1;
}

bool AudioMixer::HasParameter(std::string_view name) const { return Find(name) >= 0; }

bool AudioMixer::SetFloat(std::string_view name, float value) {
    const int index = Find(name);
    if (index < 0) {
        Log::Warning("audio mixer: no exposed parameter \"" + std::string(name) + "\"; nothing changed");
        return false;
    }
    if (!std::isfinite(value)) {
        Log::Warning("audio mixer: parameter \"" + std::string(name) +
                     "\" cannot be set to a non-finite value; nothing changed");
        return false;
    }
    Parameter& p = _parameters[size_t(index)];
    // Kept unclamped for GetFloat; only the values stored for the targets below are limited to the
    // range of their control.
    p.Value = value;
    for (const MixerTargetDef& t : p.Targets) {
        if (t.Control == MixerControl::Gain)
            _controls.GroupGainDb[size_t(t.Group)].store(std::clamp(value, MinGainDb, MaxGainDb),
                                                         std::memory_order_relaxed);
        else
            _controls.EffectValue[size_t(_firstEffect[size_t(t.Group)] + t.Effect)].store(
                std::clamp(value, MinCutoffHz, MaxCutoffHz), std::memory_order_relaxed);
    }
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& out) const {
    const int index = Find(name);
    if (index < 0) {
        Log::Warning("audio mixer: no exposed parameter \"" + std::string(name) + "\" to read");
        return false;
    }
    out = _parameters[size_t(index)].Value;
    return true;
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& g : _groups)
        if (g->Name() == name) return g.get();
    return nullptr;
}

// Voices

void AudioMixer::Send(const MixerCommand& command) {
    // Once anything is held back, later commands must queue behind it even if the ring has space
    // again, or a Stop could overtake its own Start.
    if (_backlog.empty() && _commands.Push(command)) return;
    if (!_warnedBacklog) {
        Log::Warning("audio mixer: the audio thread is not keeping up; commands are held back");
        _warnedBacklog = true;
    }
    _backlog.push_back(command);
}

void AudioMixer::Pump() {
    size_t sent = 0;
    while (sent < _backlog.size() && _commands.Push(_backlog[sent])) ++sent;
    _backlog.erase(_backlog.begin(), _backlog.begin() + long(sent));
    if (_backlog.empty()) _warnedBacklog = false;

    MixerEvent e;
    while (_events.Pop(e)) {
        if (e.Slot >= _voices.size()) continue;
        GameVoice& v = _voices[e.Slot];
        // A report counts only for the generation that holds the slot now, so a late one cannot
        // free a newer sound.
        if (v.Gen != e.Gen) continue;
        v.Busy = false;
        v.Stopped = false;
        // The clip and stream are let go here, on the game thread, so any freeing this causes does
        // not happen in the audio callback.
        v.Clip.reset();
        v.Stream.reset();
        _warnedFull = false;
    }
}

AudioMixer::GameVoice* AudioMixer::Live(VoiceId voice) {
    if (!voice.Valid() || voice.Slot >= _voices.size()) return nullptr;
    GameVoice& v = _voices[voice.Slot];
    return v.Busy && v.Gen == voice.Gen ? &v : nullptr;
}

VoiceId AudioMixer::Play(const std::shared_ptr<const AudioClip>& clip, const AudioMixerGroup& group, float volume,
                         bool loop) {
    assert(clip && "AudioMixer::Play: pass a clip (AudioSource checks for a missing one)");
    assert(&group.Mixer() == this && "AudioMixer::Play: the group belongs to another mixer");
    Pump();
    size_t slot = _voices.size();
    for (size_t i = 0; i < _voices.size(); ++i) {
        // The search starts after the slot used last and wraps: with 64 slots and _nextSlot at 62
        // it tries 62, 63, 0, 1 and so on.
        size_t s = (_nextSlot + i) % _voices.size();
        if (!_voices[s].Busy) {
            slot = s;
            break;
        }
    }
    if (slot == _voices.size()) {
        if (!_warnedFull) {
            Log::Warning("audio mixer: all " + std::to_string(_voices.size()) +
                         " voices are playing; a sound was dropped");
            _warnedFull = true;
        }
        return {};
    }
    std::unique_ptr<ClipStream> stream;
    // Opened before the slot is claimed, so a failure leaves the slot and the generation counter
    // untouched.
    if (clip->Streamed() && !(stream = clip->OpenStream())) {
        Log::Warning("audio mixer: cannot open a stream of " + clip->Path + "; it does not play");
        return {};
    }
    _nextSlot = (slot + 1) % _voices.size();
    GameVoice& v = _voices[slot];
    v.Gen = _nextGen++;
    // On wrap-around 0 is skipped, since it marks an invalid VoiceId.
    if (_nextGen == 0) _nextGen = 1;
    v.Busy = true;
    v.Stopped = false;
    v.Clip = clip;
    MixerCommand c;
    c.Type = MixerCommand::Kind::Start;
    c.Slot = uint16_t(slot);
    c.Gen = v.Gen;
    c.Group = group.Index();
    // std::clamp would let NaN through, so any non-finite volume becomes 0, infinity included.
    c.Volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
    c.Loop = loop;
    // The command carries raw pointers; the slot's Clip and Stream keep their targets alive until
    // Pump sees the voice end.
    c.Samples = clip->Samples().data();
    c.Frames = clip->Frames();
    c.Channels = clip->HeldChannels();
    c.Stream = stream.get();
    v.Stream = std::move(stream);
    Send(c);
    return VoiceId{uint32_t(slot), v.Gen};
}

void AudioMixer::Stop(VoiceId voice) {
    GameVoice* v = Live(voice);
    if (!v || v->Stopped) return;
    // The slot stays Busy until the end is reported, so it cannot be reused during the fade, and a
    // second Stop sends nothing.
    v->Stopped = true;
    MixerCommand c;
    c.Type = MixerCommand::Kind::Stop;
    c.Slot = uint16_t(voice.Slot);
    c.Gen = voice.Gen;
    Send(c);
}

void AudioMixer::SetVolume(VoiceId voice, float volume) {
    GameVoice* v = Live(voice);
    if (!v || v->Stopped) return;
    MixerCommand c;
    c.Type = MixerCommand::Kind::SetVolume;
    c.Slot = uint16_t(voice.Slot);
    c.Gen = voice.Gen;
    c.Volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
    Send(c);
}

bool AudioMixer::IsPlaying(VoiceId voice) {
    Pump();
    GameVoice* v = Live(voice);
    return v && !v->Stopped;
}

int AudioMixer::ActiveVoices() {
    Pump();
    int n = 0;
    for (const GameVoice& v : _voices) n += v.Busy;
    return n;
}

// Switches, rendering

void AudioMixer::SetMuted(bool muted) { _controls.Muted.store(muted); }

void AudioMixer::SetPaused(bool paused) { _controls.Paused.store(paused); }

void AudioMixer::Render(float* out, int frames) {
    if (frames > 0) _renderer->Render(out, frames);
}

} // namespace bw
