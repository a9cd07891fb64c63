/*
 * Builds test tones, packs samples into WAV bytes in memory, and measures rendered buffers.
 * SineClip goes through Sine and MonoClip to get a clip a mixer can play; RenderSeconds then pulls
 * interleaved stereo floats out of that mixer, and LevelDb, MaxStep and Silent judge them. The
 * helpers keep no state of their own, but rendering moves the mixer forward, so a second
 * RenderSeconds call continues where the first ended.
 */
#include "AudioTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bw::testing {
namespace {
// Low byte first, as RIFF stores numbers, whatever the byte order of the host.
void Put16(std::string& s, uint16_t v) {
    s += char(v & 0xff);
    s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, uint16_t(v & 0xffff));
    Put16(s, uint16_t(v >> 16));
}
} // namespace

std::vector<float> Sine(double hz, int rate, int64_t frames, float amplitude) {
    std::vector<float> out(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        out[size_t(i)] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / rate));
    return out;
}

std::string WavBytes(const std::vector<float>& interleaved, int channels, int rate, WavFormat format) {
    const int bytesPerSample = format == WavFormat::U8 ? 1 : format == WavFormat::S16 ? 2 : 4;
    std::string data;
    for (float f : interleaved) {
        // Clamping keeps the integer conversions in range: 1.0 becomes 255 as U8 and 32767 as S16,
        // -1.0 becomes 1 and -32767.
        float c = std::clamp(f, -1.0f, 1.0f);
        if (format == WavFormat::U8) data += char(uint8_t(std::lround(c * 127.0f) + 128));
        else if (format == WavFormat::S16) Put16(data, uint16_t(int16_t(std::lround(c * 32767.0f))));
        else {
            uint32_t bits = 0;
            std::memcpy(&bits, &c, 4);
            Put32(data, bits);
        }
    }
    std::string s = "RIFF";
    // The 36 is "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's header (8).
    Put32(s, uint32_t(36 + data.size()));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, format == WavFormat::F32 ? 3 : 1);
    Put16(s, uint16_t(channels));
    Put32(s, uint32_t(rate));
    Put32(s, uint32_t(rate * channels * bytesPerSample));
    Put16(s, uint16_t(channels * bytesPerSample));
    Put16(s, uint16_t(8 * bytesPerSample));
    s += "data";
    Put32(s, uint32_t(data.size()));
    return s + data;
}

std::shared_ptr<AudioClip> SineClip(double hz, float amplitude, double seconds) {
    // Whole periods, so a looping clip joins without a step.
    double periods = std::max(1.0, std::round(hz * seconds));
    // At 48 kHz, 440 Hz for 0.3 s is 132 periods, so 14400 frames.
    int64_t frames = int64_t(std::llround(periods * AudioClip::SampleRate / hz));
    std::vector<float> mono = Sine(hz, AudioClip::SampleRate, frames, amplitude);
    return MonoClip(mono);
}

std::shared_ptr<AudioClip> MonoClip(const std::vector<float>& samples) {
    return AudioClip::FromPcm(samples.data(), int64_t(samples.size()), 1, AudioClip::SampleRate);
}

std::vector<float> RenderSeconds(AudioMixer& mixer, double seconds) {
    const int64_t frames = int64_t(std::llround(seconds * AudioMixer::SampleRate));
    std::vector<float> out(size_t(2 * frames));
    for (int64_t done = 0; done < frames;) {
        // The last block may be short: 960 frames render as 512 and then 448.
        int n = int(std::min<int64_t>(512, frames - done));
        mixer.Render(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

double LevelDb(const std::vector<float>& stereo, int64_t fromFrame, int64_t toFrame) {
    if (toFrame < 0) toFrame = int64_t(stereo.size() / 2);
    double sum = 0.0;
    for (int64_t i = 2 * fromFrame; i < 2 * toFrame; ++i) sum += double(stereo[size_t(i)]) * stereo[size_t(i)];
    // The mean runs over both channels; the floor of 1 avoids dividing by zero on an empty range.
    double rms = std::sqrt(sum / double(std::max<int64_t>(1, 2 * (toFrame - fromFrame))));
    // Zero has no logarithm, so silence reads as a finite -400 dB.
    return rms > 0.0 ? 20.0 * std::log10(rms) : -400.0;
}

float MaxStep(const std::vector<float>& stereo, int channel) {
    float worst = 0.0f;
    // Starts at the channel's second sample, so i - 2 is the same channel one frame earlier.
    for (size_t i = size_t(2 + channel); i < stereo.size(); i += 2)
        worst = std::max(worst, std::fabs(stereo[i] - stereo[i - 2]));
    return worst;
}

bool Silent(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](float f) { return f == 0.0f; });
}

std::string SourceMixerFile() { return std::string(BW_SOURCE_ASSETS) + "/mixer.json"; }

} // namespace bw::testing
