// Wav: 16-bit PCM WAV output and the mastering steps every sound goes
// through (DC removal, peak normalisation, edge fades).
#pragma once

#include <string>
#include <vector>

namespace bw::tools {

constexpr int SampleRate = 48000; // Hz, for every generated sound

// Interleaved float samples in [-1, 1].
struct Audio {
    int Channels = 1;
    std::vector<float> Samples;

    size_t Frames() const { return Samples.size() / static_cast<size_t>(Channels); }
};

// Removes any DC offset with a gentle high-pass (about 10 Hz); for a loop the
// filter is run over the end first so the start continues smoothly.
void RemoveDc(Audio& audio, bool loop);

// Scales so the largest absolute sample is peakDb decibels below full scale.
void NormalisePeak(Audio& audio, float peakDb);

// Raised-cosine fades at the start and the end, in seconds.
void FadeEdges(Audio& audio, float fadeIn, float fadeOut);

// WAV bytes (RIFF, PCM, 16-bit, SampleRate), rounding without dither.
std::string EncodeWav(const Audio& audio);

// Writes the WAV; on failure returns false with error naming the path.
bool WriteWav(const std::string& path, const Audio& audio, std::string& error);

} // namespace bw::tools
