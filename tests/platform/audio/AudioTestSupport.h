// Helpers of the audio tests: tones, WAV files written in memory, and
// measurements of rendered buffers (levels in dB, largest sample step).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"

namespace bw::testing {

enum class WavFormat { U8, S16, F32 };

// Mono samples of a sine (Hz) at a rate (Hz), amplitude 0..1.
std::vector<float> Sine(double hz, int rate, int64_t frames, float amplitude);
// A WAV file's bytes from interleaved samples.
std::string WavBytes(const std::vector<float>& interleaved, int channels, int rate, WavFormat format = WavFormat::S16);
// A 48 kHz stereo clip of a sine, long enough to loop cleanly (whole periods).
std::shared_ptr<AudioClip> SineClip(double hz, float amplitude, double seconds = 1.0);
// A 48 kHz stereo clip from mono samples (both sides equal).
std::shared_ptr<AudioClip> MonoClip(const std::vector<float>& samples);

// Renders seconds of output (in 512-frame blocks, as a device would ask).
std::vector<float> RenderSeconds(AudioMixer& mixer, double seconds);
// RMS level in dB (relative to full scale) of interleaved stereo frames [from, to).
double LevelDb(const std::vector<float>& stereo, int64_t fromFrame = 0, int64_t toFrame = -1);
// Largest absolute difference between consecutive samples of one channel.
float MaxStep(const std::vector<float>& stereo, int channel);
// Whether every sample is exactly zero.
bool Silent(const std::vector<float>& samples);

// The game's mixer file in the source tree.
std::string SourceMixerFile();

} // namespace bw::testing
