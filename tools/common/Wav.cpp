// WAV encoding and mastering.
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "FileIo.h"

namespace bw::tools {

namespace {

// Shifting out the low byte first gives the little-endian order RIFF needs on any host: 36 is
// stored as the bytes 36, 0, 0, 0.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

} // namespace

// Runs a one-pole high-pass, y = x - x1 + r * y1, over each channel separately; r comes to about
// 0.99869 at 48 kHz.
void RemoveDc(Audio& audio, bool loop) {
    const int ch = audio.Channels;
    const size_t frames = audio.Frames();
    const double r = 1.0 - 2.0 * 3.14159265358979 * 10.0 / SampleRate;
    for (int c = 0; c < ch; ++c) {
        double x1 = 0.0, y1 = 0.0;
        if (loop) {
            // Settle the filter on the last few seconds so the first sample continues the last one.
            size_t warm = std::min<size_t>(frames, SampleRate * 4);
            for (size_t i = frames - warm; i < frames; ++i) {
                double x = audio.Samples[i * ch + c];
                y1 = x - x1 + r * y1;
                x1 = x;
            }
        } else if (frames > 0) {
            // Taking the first sample as the previous input makes the first output zero, so a
            // constant offset causes no step at the start.
            x1 = audio.Samples[c];
        }
        for (size_t i = 0; i < frames; ++i) {
            double x = audio.Samples[i * ch + c];
            double y = x - x1 + r * y1;
            x1 = x;
            y1 = y;
            audio.Samples[i * ch + c] = static_cast<float>(y);
        }
    }
}

void NormalisePeak(Audio& audio, float peakDb) {
    float peak = 0.0f;
    for (float s : audio.Samples) peak = std::max(peak, std::abs(s));
    // Silent or empty audio has no peak to divide by and stays as it is.
    if (peak <= 0.0f) return;
    // For example, a peak of 0.25 and a peakDb of -6 give 0.501 / 0.25, a gain of about 2.
    float gain = std::pow(10.0f, peakDb / 20.0f) / peak;
    for (float& s : audio.Samples) s *= gain;
}

void FadeEdges(Audio& audio, float fadeIn, float fadeOut) {
    const int ch = audio.Channels;
    const size_t frames = audio.Frames();
    // Both fades are cut to the clip's length; where they overlap, their gains multiply.
    const size_t in = std::min(frames, static_cast<size_t>(fadeIn * SampleRate));
    const size_t out = std::min(frames, static_cast<size_t>(fadeOut * SampleRate));
    for (size_t i = 0; i < in; ++i) {
        float g = 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(i) / static_cast<float>(in));
        for (int c = 0; c < ch; ++c) audio.Samples[i * ch + c] *= g;
    }
    for (size_t i = 0; i < out; ++i) {
        // i counts back from the last frame, which ends at exactly zero.
        float g = 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(i) / static_cast<float>(out));
        size_t f = frames - 1 - i;
        for (int c = 0; c < ch; ++c) audio.Samples[f * ch + c] *= g;
    }
}

std::string EncodeWav(const Audio& audio) {
    const uint32_t dataBytes = static_cast<uint32_t>(audio.Samples.size() * 2);
    std::string s;
    s.reserve(44 + dataBytes);
    s += "RIFF";
    // Counts all bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data header,
    // then the samples.
    Put32(s, 36 + dataBytes);
    s += "WAVE";
    s += "fmt ";
    Put32(s, 16);
    Put16(s, 1); // PCM
    Put16(s, static_cast<uint16_t>(audio.Channels));
    Put32(s, SampleRate);
    Put32(s, static_cast<uint32_t>(SampleRate * audio.Channels * 2));
    Put16(s, static_cast<uint16_t>(audio.Channels * 2));
    Put16(s, 16);
    s += "data";
    Put32(s, dataBytes);
    for (float x : audio.Samples) {
        // Clamping comes before scaling so that loud samples saturate instead of wrapping in the
        // 16-bit cast; 1 becomes 32767 and -1 becomes -32767.
        long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
        Put16(s, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return s;
}

bool WriteWav(const std::string& path, const Audio& audio, std::string& error) {
    return WriteFileAtomic(path, EncodeWav(audio), error);
}

} // namespace bw::tools
