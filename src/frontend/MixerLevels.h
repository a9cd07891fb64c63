// MixerLevels: how the front end reaches the game's audio mixer and the names
// and values of its exposed parameters. Every writer goes through an audio
// source of its own: the source's output group leads to the mixer that owns
// it, and the parameter is set there. "Volume" and "MusicVolume" are on/off
// levels in dB; "LPFilter" is the music's low-pass cutoff in Hz.
#pragma once

#include <string_view>

#include "platform/core/Object.h"

namespace bw {
class AudioMixer;
class AudioSource;
} // namespace bw

namespace bladewheel {

inline constexpr std::string_view VolumeParam = "Volume";           // sound effects and UI level (dB)
inline constexpr std::string_view MusicVolumeParam = "MusicVolume"; // music level (dB)
inline constexpr std::string_view CutoffParam = "LPFilter";         // music low-pass cutoff (Hz)
inline constexpr float LevelOnDb = 0.0f;                            // a switched-on level (dB)
inline constexpr float LevelOffDb = -100.0f;                        // a switched-off level (dB)

// The on/off level for a switch (dB).
constexpr float LevelDb(bool on) { return on ? LevelOnDb : LevelOffDb; }

// The mixer that source's output group belongs to, or null (one warning naming
// who) when the source is gone or no audio system is installed.
bw::AudioMixer* MixerOf(const bw::Ref<bw::AudioSource>& source, std::string_view who);

// Sets "Volume" and "MusicVolume" from the stored switches. The game calls it
// as soon as the store and the mixer exist, before any source can play, so a
// player who switched the music off never hears a frame of it at launch.
void ApplyStoredLevels(bw::AudioMixer& mixer);

// Sets a parameter on the mixer of source; false (logged) when it cannot.
bool SetMixerFloat(const bw::Ref<bw::AudioSource>& source, std::string_view name, float value, std::string_view who);

} // namespace bladewheel
