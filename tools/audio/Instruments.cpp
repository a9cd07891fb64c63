// Drum and synth voices built from the shared oscillators and filters.
#include "Instruments.h"

#include <algorithm>
#include <cmath>

#include "Dsp.h"

namespace bw::tools::music {

using namespace bw::tools::dsp;

namespace {

// Each voice renders one note or hit into a fresh, zeroed mono buffer. A loop turns the sample
// index into seconds, draws from oscillators or noise, mostly filters the result, shapes it with
// an envelope and scales it by velocity. Oscillators, noise and filters are locals declared
// outside that loop, because they must carry their state from sample to sample; nothing survives
// the call, so voices can be rendered in any order. Pitched voices allocate more than the held
// time so that the release fits.
Buffer Make(float seconds) { return Buffer(Frames(seconds), 0.0f); }

float TimeOf(size_t i) { return static_cast<float>(i) / Rate; }

} // namespace

Buffer Kick(float velocity) {
    Buffer b = Make(0.45f);
    Oscillator body(Wave::Sine);
    Noise noise(7);
    Svf click;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        // The pitch falls exponentially from 165 Hz at the onset towards 50 Hz; after 28 ms it has
        // reached about 92 Hz.
        float s = body.Next(50.0f + 115.0f * std::exp(-t / 0.028f)) * Decay(t, 0.0015f, 0.13f);
        s += click.Low(noise.Next(), 4500.0f, 0.7f) * Decay(t, 0.0003f, 0.004f) * 0.35f;
        // Dividing by tanh(1.6) maps an input of 1 back to exactly 1, while 0.5 rises to about
        // 0.72. Velocity multiplies after the saturation, so soft hits keep the same tone as loud
        // ones.
        b[i] = std::tanh(1.6f * s) / std::tanh(1.6f) * velocity;
    }
    return b;
}

Buffer Snare(float velocity, uint64_t seed) {
    Buffer b = Make(0.32f);
    Oscillator t1(Wave::Sine), t2(Wave::Sine);
    Noise noise(seed);
    Svf band, high;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float tone = t1.Next(185.0f + 40.0f * std::exp(-t / 0.01f)) * Decay(t, 0.001f, 0.05f) * 0.5f +
                     t2.Next(330.0f) * Decay(t, 0.001f, 0.03f) * 0.2f;
        // Drawn once per sample so that both filters shape the same noise.
        float n = noise.Next();
        float rattle =
            (band.Band(n, 2300.0f, 0.9f) * 0.7f + high.High(n, 5000.0f, 0.7f) * 0.4f) * Decay(t, 0.001f, 0.085f);
        b[i] = (tone + rattle) * velocity;
    }
    return b;
}

Buffer Clap(float velocity, uint64_t seed) {
    Buffer b = Make(0.35f);
    Noise noise(seed);
    Svf band;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float env = 0.0f;
        // Three short bursts start at 0, 9 and 18 ms. Taking the maximum instead of the sum keeps
        // overlapping bursts from adding up. Later bursts pass a negative time until their onset,
        // so this relies on Decay giving no positive level there.
        for (int k = 0; k < 3; ++k) env = std::max(env, Decay(t - 0.009f * static_cast<float>(k), 0.0005f, 0.005f));
        // A fourth burst at 27 ms, lower but much longer, forms the tail.
        env = std::max(env, 0.7f * Decay(t - 0.027f, 0.001f, 0.075f));
        b[i] = band.Band(noise.Next(), 1250.0f, 1.4f) * env * 1.6f * velocity;
    }
    return b;
}

Buffer Hat(float velocity, bool open, uint64_t seed) {
    Buffer b = Make(open ? 0.5f : 0.12f);
    Noise noise(seed);
    Svf high, band, soft;
    // Open and closed hats differ only in buffer length and this decay time; the filtering is
    // shared.
    const float tau = open ? 0.17f : 0.022f;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float n = noise.Next();
        float s = high.High(n, 6500.0f, 0.7f) * 0.6f + band.Band(n, 9000.0f, 1.2f) * 0.5f;
        b[i] = soft.Low(s, 12000.0f, 0.7f) * Decay(t, 0.0005f, tau) * velocity;
    }
    return b;
}

Buffer Shaker(float velocity, uint64_t seed) {
    Buffer b = Make(0.1f);
    Noise noise(seed);
    Svf band;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        b[i] = band.Band(noise.Next(), 6500.0f, 1.3f) * Decay(t, 0.012f, 0.025f) * velocity;
    }
    return b;
}

Buffer Crash(float velocity, uint64_t seed) {
    Buffer b = Make(2.2f);
    Noise noise(seed);
    Svf high, band, soft;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float n = noise.Next();
        float s = high.High(n, 4200.0f, 0.7f) * 0.5f + band.Band(n, 7200.0f, 0.8f) * 0.5f;
        // The wash darkens as it dies away.
        s = soft.Low(s, 6000.0f + 8000.0f * std::exp(-t / 0.4f), 0.7f);
        b[i] = s * Decay(t, 0.002f, 0.55f) * velocity;
    }
    return b;
}

Buffer Bass(float hz, float held, float velocity) {
    // The extra 0.06 s must stay longer than the 0.04 s release passed to Adsr below.
    Buffer b = Make(held + 0.06f);
    Oscillator saw(Wave::Saw), sub(Wave::Sine);
    Svf lp;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float x = saw.Next(hz) * 0.55f + sub.Next(hz) * 0.6f;
        // Velocity also scales the filter sweep, so softer notes are darker as well as quieter:
        // the sweep's top is 1470 Hz at velocity 1 and 950 Hz at 0.6.
        float cutoff = 170.0f + 1300.0f * Decay(t, 0.002f, 0.07f) * velocity;
        b[i] = lp.Low(x, cutoff, 1.25f) * Adsr(t, 0.004f, 0.2f, 0.7f, 0.04f, held) * velocity;
    }
    return b;
}

Buffer PadVoice(float hz, float held, float velocity, float detuneCents, float brightness) {
    Buffer b = Make(held + 0.7f);
    Oscillator saw(Wave::Saw, std::fmod(detuneCents * 0.137f + 1.0f, 1.0f)), lfo(Wave::Sine);
    Svf lp;
    // Cents become a frequency ratio, with 1200 to the octave: 9 cents turn 440 Hz into about
    // 442.3 Hz.
    const float f = hz * std::pow(2.0f, detuneCents / 1200.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float cutoff = (700.0f + 900.0f * brightness) * (1.0f + 0.25f * lfo.Next(0.35f));
        b[i] = lp.Low(saw.Next(f), cutoff, 0.8f) * Adsr(t, 0.22f, 1.2f, 0.8f, 0.55f, held) * velocity;
    }
    return b;
}

Buffer Pluck(float hz, float held, float velocity) {
    Buffer b = Make(held + 0.08f);
    Oscillator saw(Wave::Saw), square(Wave::Square);
    Svf lp;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float x = saw.Next(hz) * 0.5f + square.Next(hz * 1.003f) * 0.35f;
        float cutoff = 650.0f + 3200.0f * Decay(t, 0.001f, 0.055f);
        b[i] = lp.Low(x, cutoff, 1.4f) * Adsr(t, 0.002f, 0.1f, 0.3f, 0.06f, held) * velocity;
    }
    return b;
}

Buffer Arp(float hz, float held, float velocity) {
    Buffer b = Make(held + 0.25f);
    Oscillator pulse(Wave::Pulse25);
    Svf lp;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float cutoff = 1100.0f + 2800.0f * Decay(t, 0.001f, 0.045f);
        // The envelope ignores the held time, which here only sets the buffer length.
        b[i] = lp.Low(pulse.Next(hz), cutoff, 1.2f) * Decay(t, 0.002f, 0.11f) * velocity;
    }
    return b;
}

Buffer Lead(float hz, float held, float velocity) {
    Buffer b = Make(held + 0.15f);
    Oscillator saw(Wave::Saw), square(Wave::Square), octave(Wave::Sine), vibrato(Wave::Sine);
    Svf lp;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        // Vibrato eases in on held notes only.
        float depth = 0.14f * std::clamp((t - 0.18f) / 0.2f, 0.0f, 1.0f);
        // Depth is in semitones, hence the division by 12. It is zero for the first 0.18 s and
        // full from 0.38 s on, when 440 Hz swings up to about 443.6 Hz.
        float f = hz * std::pow(2.0f, depth * vibrato.Next(5.6f) / 12.0f);
        float x = saw.Next(f) * 0.45f + square.Next(f * 1.004f) * 0.3f + octave.Next(f * 2.0f) * 0.1f;
        float cutoff = 2400.0f + 1800.0f * Decay(t, 0.004f, 0.12f);
        b[i] = lp.Low(x, cutoff, 0.9f) * Adsr(t, 0.008f, 0.25f, 0.75f, 0.12f, held) * velocity;
    }
    return b;
}

Buffer Bell(float hz, float held, float velocity) {
    Buffer b = Make(held + 0.9f);
    Oscillator carrier(Wave::Sine), modulator(Wave::Sine), partial(Wave::Sine);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = TimeOf(i);
        float index = 2.0f * Decay(t, 0.001f, 0.22f);
        // Scaling the deviation by hz keeps the timbre alike at every pitch. As the index decays,
        // the carrier settles into a plain sine.
        float fm = modulator.Next(hz * 3.5f) * index * hz;
        float s =
            carrier.Next(hz + fm) * Decay(t, 0.002f, 0.55f) + partial.Next(hz * 2.0f) * Decay(t, 0.002f, 0.2f) * 0.2f;
        // Full level until 0.6 s after the held time, then a straight fade that reaches zero where
        // the buffer ends. With held at 0.5 the fade starts at 1.1 s, is halfway at 1.25 s and
        // ends at 1.4 s.
        float gate = t < held + 0.6f ? 1.0f : std::max(0.0f, 1.0f - (t - held - 0.6f) / 0.3f);
        b[i] = s * gate * velocity;
    }
    return b;
}

} // namespace bw::tools::music
