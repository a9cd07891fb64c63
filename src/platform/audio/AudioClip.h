// AudioClip: a sound decoded once, at load, to the mixer's format: interleaved
// stereo 32-bit float at 48 kHz. Mono files play on both sides; files at other
// rates are resampled (Resampler.h). Loaded through the engine's Assets from
// ".wav" (PCM, float, ADPCM: whatever SDL reads) and ".ogg" (Ogg Vorbis) files.
// Immutable once loaded, so the audio thread reads it without locks; a playing
// voice keeps its clip alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Assets.h"

namespace bw {

class AudioClip : public Asset {
  public:
    static constexpr int SampleRate = 48000; // frames per second of every clip
    static constexpr int Channels = 2;

    // A clip from interleaved frames of 1 or 2 channels at any rate (Hz);
    // resampled to 48 kHz stereo.
    static std::shared_ptr<AudioClip> FromPcm(const float* interleaved, int64_t frames, int channels, int rate);

    // Interleaved stereo samples (2 per frame).
    const std::vector<float>& Samples() const { return _samples; }
    int64_t Frames() const { return int64_t(_samples.size() / 2); }
    // Length in seconds.
    double Length() const { return double(Frames()) / SampleRate; }
    // Rate (Hz) and channel count of the file it was decoded from.
    int SourceRate() const { return _sourceRate; }
    int SourceChannels() const { return _sourceChannels; }

  private:
    std::vector<float> _samples;
    int _sourceRate = SampleRate;
    int _sourceChannels = Channels;
};

// Registers the ".wav" and ".ogg" loaders on an Assets instance.
void RegisterAudioLoaders(Assets& assets);

// Decodes a clip file (by its extension). Errors name relPath and say what is wrong.
Result<std::shared_ptr<AudioClip>> DecodeAudioFile(const std::filesystem::path& full, const std::string& relPath);

} // namespace bw
