// AudioClip: a sound in the mixer's format: 32-bit float at 48 kHz, stereo
// or mono (mono plays on both sides). Short clips are decoded once, at load; a
// mono file at 48 kHz stays mono (half the memory of a stereo copy), files at
// other rates are resampled to stereo (Resampler.h). A long clip at
// 48 kHz (music: StreamSeconds or more) is streamed instead: the clip keeps the
// file's bytes and each voice decodes it in blocks as it plays (ClipStream.h),
// so 72 s of music costs its file size, not 27 MB of floats. Loaded through the
// engine's Assets from ".wav" (8- to 32-bit PCM and float, WavReader.h; 16-bit
// and 32-bit float stream) and ".ogg" (Ogg Vorbis) files. Immutable once loaded,
// so the audio thread reads it without locks; a playing voice keeps its clip alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/ClipStream.h"
#include "platform/core/Assets.h"

namespace bw {

class AudioClip : public Asset {
public:
    static constexpr int SampleRate = 48000; // frames per second of every clip
    static constexpr int Channels = 2;
    static constexpr double StreamSeconds = 10.0; // clips this long or longer are streamed

    // A clip from interleaved frames of 1 or 2 channels at any rate (Hz);
    // resampled to 48 kHz stereo.
    static std::shared_ptr<AudioClip> FromPcm(const float* interleaved, int64_t frames, int channels, int rate);

    // A streamed clip over a file's bytes (at 48 kHz).
    static std::shared_ptr<AudioClip> FromEncoded(std::shared_ptr<const EncodedClip> encoded);

    // The decoded samples, HeldChannels() per frame (interleaved when 2); empty when the clip is streamed.
    const std::vector<float>& Samples() const { return _samples; }
    // Samples per frame in Samples(): 1 (mono, played on both sides) or 2.
    int HeldChannels() const { return _heldChannels; }
    int64_t Frames() const { return _encoded ? _encoded->Frames : int64_t(_samples.size()) / _heldChannels; }
    // Whether voices decode the clip as they play (OpenStream) instead of reading Samples.
    bool Streamed() const { return _encoded != nullptr; }
    // A stream from the clip's start for one voice (game thread); null when not streamed.
    std::unique_ptr<ClipStream> OpenStream() const { return OpenClipStream(_encoded); }
    // Memory the clip holds (samples or file bytes).
    size_t HeldBytes() const { return _encoded ? _encoded->Bytes.size() : _samples.size() * sizeof(float); }
    // Length in seconds.
    double Length() const { return double(Frames()) / SampleRate; }
    // Rate (Hz) and channel count of the file it was decoded from.
    int SourceRate() const { return _sourceRate; }
    int SourceChannels() const { return _sourceChannels; }

private:
    std::vector<float> _samples;
    std::shared_ptr<const EncodedClip> _encoded;
    int _heldChannels = Channels;
    int _sourceRate = SampleRate;
    int _sourceChannels = Channels;
};

// Registers the ".wav" and ".ogg" loaders on an Assets instance.
void RegisterAudioLoaders(Assets& assets);

// Decodes a clip file (by its extension). Errors name relPath and say what is wrong.
Result<std::shared_ptr<AudioClip>> DecodeAudioFile(const std::filesystem::path& full, const std::string& relPath);

} // namespace bw
