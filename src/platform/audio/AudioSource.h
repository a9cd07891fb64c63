// AudioSource: a component that plays clips through a group of the mixer.
// Its clip can loop and can start by itself when the component is created;
// one-shots (PlayOneShot) overlap freely on the same source and all sound.
// A source follows its object: when the object is destroyed or its scene
// unloads, every sound of the source stops; when the object becomes inactive
// the source stops too (as engines usually do), and when it becomes active
// again a PlayOnCreate source starts its clip afresh; an inactive source
// reads as not playing at once, and its sound stops by the end of the frame.
// Volume changes reach playing sounds each frame. Without an installed AudioSystem a source is
// silent and OutputGroup() is null.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFields.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/CheckedValues.h"
#include "platform/core/Component.h"

namespace bw {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> Clip; // the source's own clip (Play)
    bool Loop = false;               // the own clip repeats until stopped (read when it starts)
    bool PlayOnCreate = true;        // the own clip starts when the source is created (and re-activated)
    UnitFloat Volume = 1.0f;         // level of every sound of the source, 0 to 1
    MixerGroupName Output;           // mixer group to play into ("Music", "SFX", "UI"; "" = Master)

    // Plays the own clip from its start (restarting it if it plays); one-shots continue.
    void Play();
    // Stops the own clip and every one-shot of this source.
    void Stop();
    // Whether the own clip or any one-shot of this source is sounding.
    bool IsPlaying() const;
    // Takes clip as the own clip; if the old own clip was sounding, the new one
    // starts in its place (from its start). One-shots continue.
    void SwapClip(std::shared_ptr<AudioClip> clip);
    // Plays a clip once, over whatever the source already plays; volumeScale (0..1)
    // multiplies the source's Volume.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);
    // The mixer group this source plays into, null when no AudioSystem is installed.
    AudioMixerGroup* OutputGroup() const;
    // Stops the source if its object went inactive, restarts a PlayOnCreate clip if
    // it came back (the AudioSystem calls this every frame; activation calls it too).
    void FollowActivity();

    void OnCreate() override;
    void OnUpdate() override;
    void OnActiveChanged(bool active) override;
    void OnDestroy() override;

    // Registers the "AudioSource" component type.
    static void Register();

private:
    struct Sound {
        VoiceId Voice;
        float Scale = 1.0f; // one-shot volume scale
    };
    Sound _main;
    std::vector<Sound> _oneShots;
    float _sentVolume = 1.0f; // the Volume the playing sounds were last given
    bool _running = false;    // created and active: may make sound

    AudioMixer* Mixer() const;
    bool CanPlay(const char* what);
    void StopAll();
    void Prune();
};

} // namespace bw
