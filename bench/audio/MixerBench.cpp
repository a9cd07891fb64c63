// What the audio callback costs: the game's mixer (Master, Music with its
// low-pass, SFX, UI) mixing 32 sound-effect voices and a looping music track
// for one second of 48 kHz stereo, in 512-frame callbacks. The goal is at most
// 5 ms of CPU per second of sound. A second case moves the music's cutoff every
// callback, as the game's cutoff ramps do, so the filter keeps recomputing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/MixerDef.h"

namespace bw {
namespace {

std::shared_ptr<AudioClip> Noise(double seconds, uint32_t seed) {
    const int64_t frames = int64_t(seconds * AudioClip::SampleRate);
    std::vector<float> s(size_t(2 * frames));
    uint32_t x = seed;
    for (float& f : s) {
        x = x * 1664525u + 1013904223u;
        f = 0.02f * (float(x >> 8) / float(1u << 24) - 0.5f);
    }
    return AudioClip::FromPcm(s.data(), frames, 2, AudioClip::SampleRate);
}

void Mix(benchmark::State& state, bool sweepCutoff) {
    AudioMixer mixer(DefaultMixerDef(), 64);
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < 8; ++i) clips.push_back(Noise(0.25 + 0.1 * i, uint32_t(i + 1)));
    auto music = Noise(30.0, 99);
    mixer.Play(music, *mixer.FindGroup("Music"), 0.8f, true);
    for (int v = 0; v < 32; ++v)
        mixer.Play(clips[size_t(v % 8)], *mixer.FindGroup(v % 4 == 0 ? "UI" : "SFX"), 0.5f, true);
    mixer.SetFloat("LPFilter", 1000.0f);

    std::vector<float> out(2 * 512);
    float cutoff = 1000.0f;
    for (auto _ : state) {
        for (int done = 0; done < AudioMixer::SampleRate; done += 512) {
            if (sweepCutoff) {
                cutoff = cutoff > 19000.0f ? 200.0f : cutoff + 495.0f;
                mixer.SetFloat("LPFilter", cutoff);
            }
            mixer.Render(out.data(), std::min(512, AudioMixer::SampleRate - done));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["voices"] = double(mixer.ActiveVoices());
    state.SetLabel("one second of sound per iteration");
}

void BM_Mix32VoicesAndMusic(benchmark::State& state) { Mix(state, false); }
void BM_Mix32VoicesAndMusicSweepingCutoff(benchmark::State& state) { Mix(state, true); }

BENCHMARK(BM_Mix32VoicesAndMusic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32VoicesAndMusicSweepingCutoff)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace bw
