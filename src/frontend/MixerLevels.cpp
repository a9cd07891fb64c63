/*
 * Converts the stored sound and music settings to decibels and writes them to the mixer behind an
 * audio source's output group. MixerOf logs which link is missing and returns null, which
 * SetMixerFloat reports as false. A switch that is off gives LevelOffDb whatever its percentage.
 */
#include "frontend/MixerLevels.h"

#include <algorithm>
#include <cmath>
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
        bw::Log::Warning(std::string(who) +
                         ": the audio source has no mixer group (no audio system); the mixer is not reached");
        return nullptr;
    }
    return &group->Mixer();
}

float PercentDb(int percent) {
    // Returns before the logarithm, which has no finite value at 0.
    if (percent <= 0) return LevelOffDb;
    const float f = float(std::min(percent, 100)) / 100.0f;
    // 100 percent gives 0 dB and 50 percent about -12 dB. Values above 100 count as 100, and very
    // small ones stop at LevelOffDb.
    return std::max(40.0f * std::log10(f), LevelOffDb);
}

float LevelDb(bool on, int percent) { return on ? PercentDb(percent) : LevelOffDb; }

float StoredSoundDb() { return LevelDb(StoredSettings::SoundOn(), StoredSettings::SoundLevel()); }
float StoredMusicDb() { return LevelDb(StoredSettings::MusicOn(), StoredSettings::MusicLevel()); }

void ApplyStoredLevels(bw::AudioMixer& mixer) {
    mixer.SetFloat(VolumeParam, StoredSoundDb());
    mixer.SetFloat(MusicVolumeParam, StoredMusicDb());
}

bool SetMixerFloat(const bw::Ref<bw::AudioSource>& source, std::string_view name, float value, std::string_view who) {
    bw::AudioMixer* mixer = MixerOf(source, who);
    return mixer && mixer->SetFloat(name, value);
}

} // namespace bladewheel
