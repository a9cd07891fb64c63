// bw_gen_sfx: the game's sound effects, mono, 48 kHz, peak -1 dBFS, with short
// fades so they never click:
//   audio/throw.wav    a quick whoosh (0.18 s)
//   audio/stick.wav    the knife biting into wood: a thunk with a faint ring (0.15 s)
//   audio/break.wav    the target bursting: a boom, a crash and scattering debris (0.8 s)
//   audio/gameover.wav a short falling jingle (1.5 s)
//   audio/click.wav    a soft UI click (0.05 s)
#include <cmath>
#include <cstdio>
#include <string>

#include "Dsp.h"
#include "common/FileIo.h"

using namespace bw::tools;
using namespace bw::tools::dsp;

namespace {

Audio Mono(float seconds) {
    Audio a;
    a.Channels = 1;
    a.Samples.assign(Frames(seconds), 0.0f);
    return a;
}

Audio Finish(Audio a, float fadeIn, float fadeOut) {
    RemoveDc(a, false);
    NormalisePeak(a, -1.0f);
    FadeEdges(a, fadeIn, fadeOut);
    return a;
}

Audio Throw() {
    Audio a = Mono(0.18f);
    Noise noise(101);
    Svf body, whistle;
    const size_t n = a.Frames();
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / Rate;
        float u = t / 0.18f;
        // The air rises in pitch as the blade passes and falls away after.
        float hz = 380.0f + 1500.0f * std::sin(Pi * std::min(u * 1.25f, 1.0f));
        float x = noise.Next();
        float env = std::pow(std::sin(Pi * std::min(u * 1.15f, 1.0f)), 1.6f);
        float s = body.Band(x, hz, 1.4f) * 0.9f + whistle.Band(x, hz * 1.6f, 8.0f) * 0.3f;
        a.Samples[i] = s * env;
    }
    return Finish(a, 0.004f, 0.02f);
}

Audio Stick() {
    Audio a = Mono(0.15f);
    Noise noise(202);
    Svf click;
    Oscillator thump(Wave::Sine);
    Oscillator modes[4] = {Oscillator(Wave::Sine), Oscillator(Wave::Sine), Oscillator(Wave::Sine),
                           Oscillator(Wave::Sine)};
    const float modeHz[4] = {410.0f, 760.0f, 1230.0f, 2080.0f};
    const float modeTau[4] = {0.03f, 0.022f, 0.015f, 0.009f};
    const float modeGain[4] = {0.5f, 0.35f, 0.22f, 0.12f};
    Oscillator ring1(Wave::Sine), ring2(Wave::Sine);
    for (size_t i = 0; i < a.Frames(); ++i) {
        float t = static_cast<float>(i) / Rate;
        float s = 0.0f;
        // The hit: a few milliseconds of bright noise.
        s += click.High(noise.Next(), 1800.0f, 0.7f) * Decay(t, 0.0005f, 0.004f) * 0.8f;
        // The wood's body: a low thump that drops in pitch, and a few damped modes.
        s += thump.Next(150.0f + 130.0f * std::exp(-t / 0.01f)) * Decay(t, 0.001f, 0.04f) * 0.55f;
        for (int m = 0; m < 4; ++m) s += modes[m].Next(modeHz[m]) * Decay(t, 0.0008f, modeTau[m]) * modeGain[m] * 1.6f;
        // The steel: a faint ring as the blade settles.
        s += (ring1.Next(3150.0f) * 0.6f + ring2.Next(4730.0f) * 0.4f) * Decay(t, 0.002f, 0.05f) * 0.07f;
        a.Samples[i] = s;
    }
    return Finish(a, 0.0008f, 0.03f);
}

Audio Break() {
    Audio a = Mono(0.8f);
    const size_t n = a.Frames();
    Noise noise(303);
    Svf crashLp, crashHp;
    Oscillator boom(Wave::Sine);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / Rate;
        float s = boom.Next(60.0f + 90.0f * std::exp(-t / 0.05f)) * Decay(t, 0.002f, 0.14f) * 0.45f;
        float crash = crashLp.Low(noise.Next(), 1400.0f + 7000.0f * std::exp(-t / 0.12f), 0.7f);
        crash = crashHp.High(crash, 300.0f, 0.7f);
        s += crash * Decay(t, 0.002f, 0.16f) * 0.9f;
        a.Samples[i] = s;
    }
    // Debris: short bright grains, dense at first and thinning out as pieces land.
    Rng rng(304);
    for (int g = 0; g < 90; ++g) {
        float start = 0.6f * std::pow(rng.Uniform(), 1.8f);
        float hz = rng.Range(900.0f, 5200.0f);
        float tau = rng.Range(0.006f, 0.03f);
        float gain = rng.Range(0.15f, 0.45f) * (1.0f - start / 0.75f);
        Oscillator tone(Wave::Sine, rng.Uniform());
        Noise grainNoise(400 + static_cast<uint64_t>(g));
        Svf band;
        size_t first = Frames(start), len = Frames(tau * 6.0f);
        for (size_t k = 0; k < len && first + k < n; ++k) {
            float t = static_cast<float>(k) / Rate;
            float e = Decay(t, 0.0005f, tau);
            float grain = band.Band(grainNoise.Next(), hz, 4.0f) * 0.8f + tone.Next(hz) * 0.35f;
            a.Samples[first + k] += grain * e * gain;
        }
    }
    return Finish(a, 0.001f, 0.12f);
}

Audio GameOver() {
    Audio a = Mono(1.5f);
    const size_t n = a.Frames();
    struct Note {
        const char* Name;
        float Start, Length;
    };
    // A playful fall through the chord, then a long, drooping last note.
    const Note notes[] = {
        {"G5", 0.0f, 0.15f}, {"E5", 0.16f, 0.15f}, {"C5", 0.32f, 0.15f}, {"A4", 0.48f, 0.15f}, {"F4", 0.66f, 0.7f}};
    for (const Note& note : notes) {
        Oscillator square(Wave::Pulse25), sine(Wave::Sine), vib(Wave::Sine);
        Svf tone;
        const float base = NoteHz(note.Name);
        const bool last = &note == &notes[4];
        for (size_t k = Frames(note.Start); k < n; ++k) {
            float t = static_cast<float>(k) / Rate - note.Start;
            float env = Adsr(t, 0.006f, last ? 0.4f : 0.08f, last ? 0.5f : 0.4f, last ? 0.12f : 0.05f, note.Length);
            if (env <= 0.0f && t > note.Length) break;
            float hz = base;
            if (last) hz *= std::pow(2.0f, (-0.9f * std::max(0.0f, t - 0.25f) + 0.18f * vib.Next(5.5f)) / 12.0f);
            float s = tone.Low(square.Next(hz), 2600.0f, 0.8f) * 0.55f + sine.Next(hz) * 0.45f;
            a.Samples[k] += s * env * 0.6f;
        }
    }
    // A soft low partner under the last note.
    Oscillator low(Wave::Triangle);
    for (size_t k = Frames(0.66f); k < n; ++k) {
        float t = static_cast<float>(k) / Rate - 0.66f;
        a.Samples[k] += low.Next(NoteHz("F3") * std::pow(2.0f, -0.9f * std::max(0.0f, t - 0.25f) / 12.0f)) *
                        Adsr(t, 0.01f, 0.4f, 0.5f, 0.12f, 0.7f) * 0.3f;
    }
    return Finish(a, 0.002f, 0.05f);
}

Audio Click() {
    Audio a = Mono(0.05f);
    Noise noise(505);
    Svf hp;
    Oscillator blip(Wave::Sine);
    for (size_t i = 0; i < a.Frames(); ++i) {
        float t = static_cast<float>(i) / Rate;
        float s = blip.Next(1250.0f + 900.0f * std::exp(-t / 0.006f)) * Decay(t, 0.0006f, 0.01f) * 0.8f;
        s += hp.High(noise.Next(), 3000.0f, 0.7f) * Decay(t, 0.0003f, 0.0015f) * 0.5f;
        a.Samples[i] = s;
    }
    return Finish(a, 0.0005f, 0.01f);
}

} // namespace

int main(int argc, char** argv) {
    const char* tool = "bw_gen_sfx";
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", tool);
        return 2;
    }
    const std::string root = argv[1];
    std::string error;
    const std::pair<const char*, Audio> sounds[] = {{"audio/throw.wav", Throw()},
                                                    {"audio/stick.wav", Stick()},
                                                    {"audio/break.wav", Break()},
                                                    {"audio/gameover.wav", GameOver()},
                                                    {"audio/click.wav", Click()}};
    for (const auto& [path, audio] : sounds)
        if (!WriteWav(JoinPath(root, path), audio, error)) return ReportFailure(tool, error);
    return 0;
}
