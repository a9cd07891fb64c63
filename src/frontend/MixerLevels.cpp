#include "frontend/MixerLevels.h"

#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

bw::AudioMixer* MixerOf(const bw::Ref<bw::AudioSource>& source, std::string_view who) {
    bw::AudioSource* s = source.Get();
    if (!s) {
        bw::Log::Warning(std::string(who) + ": no audio source on the object; the mixer is not reached");
        return nullptr;
    }
    bw::AudioMixerGroup* group = s->OutputGroup();
    if (!group) {
        bw::Log::Warning(std::string(who) + ": the audio source has no mixer group (no audio system); the mixer is not reached");
        return nullptr;
    }
    return &group->Mixer();
}

void ApplyStoredLevels(bw::AudioMixer& mixer) {
    mixer.SetFloat(VolumeParam, LevelDb(StoredSettings::SoundOn()));
    mixer.SetFloat(MusicVolumeParam, LevelDb(StoredSettings::MusicOn()));
}

bool SetMixerFloat(const bw::Ref<bw::AudioSource>& source, std::string_view name, float value, std::string_view who) {
    bw::AudioMixer* mixer = MixerOf(source, who);
    return mixer && mixer->SetFloat(name, value);
}

} // namespace bladewheel
