// MixerLevels: how the front end reaches the game's audio mixer and the names
// and values of its exposed parameters. Every writer goes through an audio
// source of its own: the source's output group leads to the mixer that owns
// it, and the parameter is set there. "Volume" and "MusicVolume" are levels in
// dB, the player's percentage while the switch is on and -100 while it is off;
// "LPFilter" is the music's low-pass cutoff in Hz.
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

// A level of 0 to 100 % in dB: 40 log10(percent / 100), the square of the
// fraction in amplitude, so that equal steps sound about equal (50 %: -12 dB);
// -100 at 0 %. 100 % is 0 dB.
float PercentDb(int percent);
// The level a switch and its percentage give (dB): -100 whenever the switch is off.
float LevelDb(bool on, int percent = 100);
// The stored sound-effects and music levels, switch and percentage together (dB).
float StoredSoundDb();
float StoredMusicDb();

// The mixer that source's output group belongs to, or null (one warning naming
// who) when the source is gone or no audio system is installed.
bw::AudioMixer* MixerOf(const bw::Ref<bw::AudioSource>& source, std::string_view who);

// Sets "Volume" and "MusicVolume" from the stored switches and levels. The game calls it
// as soon as the store and the mixer exist, before any source can play, so a
// player who switched the music off never hears a frame of it at launch.
void ApplyStoredLevels(bw::AudioMixer& mixer);

// Sets a parameter on the mixer of source; false (logged) when it cannot.
bool SetMixerFloat(const bw::Ref<bw::AudioSource>& source, std::string_view name, float value, std::string_view who);

} // namespace bladewheel
