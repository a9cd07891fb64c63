// bw_gen_music: audio/music.wav, the game's music loop - 72 s of stereo,
// 48 kHz, 120 bpm. Every note of the score is synthesised, panned and sent
// to a shared ping-pong delay and reverb; the tonal parts duck under the
// kick. Whatever rings past the loop's end (releases, echoes, reverb) is
// folded back onto its start, so the file plays as a seamless loop.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Dsp.h"
#include "Instruments.h"
#include "Score.h"
#include "common/FileIo.h"

using namespace bw::tools;
using namespace bw::tools::dsp;
using namespace bw::tools::music;

namespace {

constexpr float TailSeconds = 5.0f;

struct Mix {
    float Gain;   // level in the mix
    float Reverb; // send level
    float Delay;  // send level
    bool Ducked;  // dips under the kick
};

Mix MixOf(Voice v) {
    switch (v) {
    case Voice::Kick: return {0.26f, 0.0f, 0.0f, false};
    case Voice::Snare: return {0.6f, 0.22f, 0.0f, false};
    case Voice::Clap: return {0.55f, 0.3f, 0.0f, false};
    case Voice::HatClosed: return {0.34f, 0.05f, 0.0f, false};
    case Voice::HatOpen: return {0.26f, 0.08f, 0.0f, false};
    case Voice::Shaker: return {0.26f, 0.05f, 0.0f, false};
    case Voice::Crash: return {0.3f, 0.15f, 0.0f, false};
    case Voice::Bass: return {0.28f, 0.0f, 0.0f, true};
    case Voice::Pad: return {0.058f, 0.45f, 0.0f, true};
    case Voice::Pluck: return {0.26f, 0.22f, 0.1f, true};
    case Voice::Arp: return {0.13f, 0.25f, 0.3f, true};
    case Voice::Lead: return {0.26f, 0.22f, 0.2f, true};
    case Voice::Bell: return {0.2f, 0.4f, 0.3f, true};
    }
    return {0.0f, 0.0f, 0.0f, false};
}

Buffer Render(const Event& e, uint64_t seed) {
    switch (e.Instrument) {
    case Voice::Kick: return Kick(e.Velocity);
    case Voice::Snare: return Snare(e.Velocity, seed);
    case Voice::Clap: return Clap(e.Velocity, seed);
    case Voice::HatClosed: return Hat(e.Velocity, false, seed);
    case Voice::HatOpen: return Hat(e.Velocity, true, seed);
    case Voice::Shaker: return Shaker(e.Velocity, seed);
    case Voice::Crash: return Crash(e.Velocity, seed);
    case Voice::Bass: return Bass(e.Hz, e.Held, e.Velocity);
    case Voice::Pad: return {};
    case Voice::Pluck: return Pluck(e.Hz, e.Held, e.Velocity);
    case Voice::Arp: return Arp(e.Hz, e.Held, e.Velocity);
    case Voice::Lead: return Lead(e.Hz, e.Held, e.Velocity);
    case Voice::Bell: return Bell(e.Hz, e.Held, e.Velocity);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    const char* tool = "bw_gen_music";
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", tool);
        return 2;
    }
    const size_t loopFrames = Frames(LoopSeconds);
    const size_t frames = loopFrames + Frames(TailSeconds);
    std::vector<float> dry(frames * 2, 0.0f), ducked(frames * 2, 0.0f);
    std::vector<float> reverbSend(frames, 0.0f), delaySend(frames, 0.0f);
    std::vector<float> kickTimes;

    const std::vector<Event> score = BuildScore();
    for (size_t n = 0; n < score.size(); ++n) {
        const Event& e = score[n];
        const Mix mix = MixOf(e.Instrument);
        const size_t start = Frames(e.Time);
        if (e.Instrument == Voice::Kick) kickTimes.push_back(e.Time);
        std::vector<float>& bus = mix.Ducked ? ducked : dry;
        if (e.Instrument == Voice::Pad) {
            // Three detuned voices, left, centre and right.
            const float detune[3] = {-9.0f, 0.0f, 9.0f}, pan[3] = {-0.7f, 0.0f, 0.7f};
            for (int v = 0; v < 3; ++v) {
                Buffer b = PadVoice(e.Hz, e.Held, e.Velocity, detune[v], e.Brightness);
                MixPanned(bus, b, start, mix.Gain, pan[v]);
                MixMono(reverbSend, b, start, mix.Gain * mix.Reverb);
            }
            continue;
        }
        Buffer b = Render(e, 1000 + n);
        MixPanned(bus, b, start, mix.Gain, e.Pan);
        if (mix.Reverb > 0.0f) MixMono(reverbSend, b, start, mix.Gain * mix.Reverb);
        if (mix.Delay > 0.0f) MixMono(delaySend, b, start, mix.Gain * mix.Delay);
    }

    // Dotted-eighth echoes, then the reverb (which also hears the echoes).
    PingPong echo(3.0f * StepSeconds, 0.38f, 3500.0f);
    Reverb room(0.84f, 0.4f, 1.0f);
    for (size_t i = 0; i < frames; ++i) {
        float l = 0.0f, r = 0.0f;
        echo.Process(delaySend[i], l, r);
        ducked[i * 2] += l * 0.8f;
        ducked[i * 2 + 1] += r * 0.8f;
        reverbSend[i] += (l + r) * 0.15f;
        float rl = 0.0f, rr = 0.0f;
        room.Process(reverbSend[i], rl, rr);
        dry[i * 2] += rl * 0.9f;
        dry[i * 2 + 1] += rr * 0.9f;
    }

    // Side-chain style pumping: the tonal parts dip for a moment at every kick,
    // the kicks of the loop's start counted again after its end.
    std::vector<float> kicks = kickTimes;
    for (float t : kickTimes) kicks.push_back(t + LoopSeconds);
    std::sort(kicks.begin(), kicks.end());
    size_t k = 0;
    for (size_t i = 0; i < frames; ++i) {
        float t = static_cast<float>(i) / Rate;
        while (k < kicks.size() && kicks[k] <= t) ++k;
        float duck = 1.0f;
        if (k > 0) {
            float since = t - kicks[k - 1];
            float onset = std::min(1.0f, since / 0.004f); // a 4 ms dip, not a click
            duck = 1.0f - 0.32f * onset * std::exp(-since / 0.09f);
        }
        dry[i * 2] += ducked[i * 2] * duck;
        dry[i * 2 + 1] += ducked[i * 2 + 1] * duck;
    }

    // Fold the tail onto the start so the end runs straight on into the beginning.
    Audio out;
    out.Channels = 2;
    out.Samples.assign(dry.begin(), dry.begin() + static_cast<long>(loopFrames * 2));
    for (size_t i = loopFrames * 2; i < frames * 2; ++i) out.Samples[i - loopFrames * 2] += dry[i];

    // Master: remove DC, round off the few highest peaks, normalise.
    RemoveDc(out, true);
    NormalisePeak(out, 0.0f);
    for (float& s : out.Samples) s = std::tanh(1.3f * s) / std::tanh(1.3f);
    NormalisePeak(out, -1.0f);

    std::string error;
    if (!WriteWav(JoinPath(argv[1], "audio/music.wav"), out, error)) return ReportFailure(tool, error);
    return 0;
}
