// AudioMixer: the game thread's handle on the mixer, built from a MixerDef.
// It owns the groups, the exposed parameters and the voice slots; the sound
// itself is made by its MixerRenderer when Render is called (by the audio
// device's callback, by the headless clock, or by a test).
//
// Threads: every method except Render belongs to the game thread; Render
// belongs to one audio thread. They meet only through lock-free queues and
// atomics, so the game thread never waits on the audio thread.
//
// Parameters: SetFloat/GetFloat by name; gains in dB (0 = full level, -80 and
// below = silence), cutoffs in Hz. GetFloat returns the value last set, as set.
// A playing voice keeps its clip alive until the audio thread reports it done.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/MixerCommands.h"
#include "platform/audio/MixerDef.h"
#include "platform/audio/SpscQueue.h"

namespace bw {

class MixerRenderer;

// A playing sound on the mixer; stays valid (and reads as stopped) after it ends.
struct VoiceId {
    uint32_t Slot = 0;
    uint32_t Gen = 0; // 0: no voice
    bool Valid() const { return Gen != 0; }
};

class AudioMixer {
public:
    static constexpr int SampleRate = 48000; // frames per second of the output

    explicit AudioMixer(const MixerDef& def, int maxVoices = 64);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Exposed parameters
    // Sets a parameter (dB or Hz); an unknown name or a non-finite value logs one line
    // and changes nothing. Returns whether the value was set.
    bool SetFloat(std::string_view name, float value);
    // Reads a parameter's current value into out; false (out untouched) when unknown.
    bool GetFloat(std::string_view name, float& out) const;
    bool HasParameter(std::string_view name) const;

    // Groups
    // The root group (Master).
    AudioMixerGroup& Master() const { return *_groups.front(); }
    // The group with this name, or null.
    AudioMixerGroup* FindGroup(std::string_view name) const;
    int GroupCount() const { return int(_groups.size()); }
    AudioMixerGroup& GroupAt(int index) const { return *_groups[size_t(index)]; }

    // Voices
    // Starts a clip on a group at a volume (0..1); an invalid id when every voice
    // slot is busy (logged once until one frees).
    VoiceId Play(const std::shared_ptr<const AudioClip>& clip, const AudioMixerGroup& group, float volume, bool loop);
    // Fades a voice out (about 5 ms) and ends it; it reads as stopped at once.
    void Stop(VoiceId voice);
    // Glides a voice to a new volume (0..1).
    void SetVolume(VoiceId voice, float volume);
    // Whether a voice is still sounding (started, not ended or stopped).
    bool IsPlaying(VoiceId voice);
    // Number of voices holding a slot (including ones fading out).
    int ActiveVoices();
    int MaxVoices() const { return int(_voices.size()); }
    // Takes the audio thread's reports of ended voices and resends held-back commands.
    void Pump();

    // App switches
    // Silences everything (voices keep playing unheard).
    void SetMuted(bool muted);
    bool Muted() const { return _controls.Muted.load(); }
    // Silences everything and holds every voice where it is until resumed.
    void SetPaused(bool paused);
    bool Paused() const { return _controls.Paused.load(); }

    // Audio thread
    // Renders frames of interleaved stereo float at 48 kHz into out.
    void Render(float* out, int frames);

private:
    struct Parameter {
        std::string Name;
        float Value = 0.0f;
        std::vector<MixerTargetDef> Targets;
    };
    struct GameVoice {
        uint32_t Gen = 0;
        bool Busy = false;    // the audio side may still hold it
        bool Stopped = false; // stop sent; plays out its fade
        std::shared_ptr<const AudioClip> Clip;
        std::unique_ptr<ClipStream> Stream; // a streamed clip's decoder, freed once the audio side lets go
    };

    MixerDef _def;
    std::vector<std::unique_ptr<AudioMixerGroup>> _groups;
    std::vector<Parameter> _parameters;
    std::vector<int> _firstEffect; // per group, into the controls' effect values
    MixerControls _controls;
    SpscQueue<MixerCommand> _commands;
    SpscQueue<MixerEvent> _events;
    std::vector<MixerCommand> _backlog; // commands the full queue could not take yet
    std::vector<GameVoice> _voices;
    uint32_t _nextGen = 1;
    size_t _nextSlot = 0;
    bool _warnedFull = false;
    bool _warnedBacklog = false;
    std::unique_ptr<MixerRenderer> _renderer;

    int Find(std::string_view name) const; // index into _parameters, -1 when unknown
    void Send(const MixerCommand& command);
    GameVoice* Live(VoiceId voice);
};

} // namespace bw
