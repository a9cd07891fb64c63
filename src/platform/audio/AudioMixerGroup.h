// AudioMixerGroup: one bus of the mixer tree (Master, Music, SFX, UI, ...),
// as the game thread sees it. Sources route their voices to a group; a group
// leads back to the mixer that owns it, which is where exposed parameters are
// set. Owned by its AudioMixer and valid as long as the mixer.
#pragma once

#include <string>

namespace bw {

class AudioMixer;

class AudioMixerGroup {
public:
    AudioMixerGroup(AudioMixer& mixer, std::string name, int index, AudioMixerGroup* parent)
        : _mixer(mixer), _name(std::move(name)), _index(index), _parent(parent) {}
    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    // The group's name in the mixer file.
    const std::string& Name() const { return _name; }
    // The mixer that owns this group.
    AudioMixer& Mixer() const { return _mixer; }
    // The group this one feeds, null for the root (Master).
    AudioMixerGroup* Parent() const { return _parent; }
    // Position in the mixer's list of groups (parents before children).
    int Index() const { return _index; }

private:
    AudioMixer& _mixer;
    std::string _name;
    int _index;
    AudioMixerGroup* _parent;
};

} // namespace bw
