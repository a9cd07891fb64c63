// Oscillators, filters, envelopes and effects.
#include "Dsp.h"

#include <algorithm>
#include <cmath>

namespace bw::tools::dsp {

namespace {

// Two-sample polynomial band-limited step correction.
float PolyBlep(float t, float dt) {
    // t is the phase and dt the phase step per sample, so just the samples next to the wrap are
    // changed. The result climbs from 0 to 1 before the wrap and from -1 to 0 after it; subtracted
    // from a saw, this makes both sides of the jump meet at 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

} // namespace

// Expects a capital A to G, an optional # or b, then the octave; stoi throws if the octave is
// missing.
int NoteMidi(const std::string& name) {
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int semis = base[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        ++semis;
        ++i;
    } else if (i < name.size() && name[i] == 'b') {
        --semis;
        ++i;
    }
    int octave = std::stoi(name.substr(i));
    // Octaves start at C: "A4" is 12 * 5 + 9 = 69, and "Cb4" is 60 - 1 = 59, the same as "B3".
    return 12 * (octave + 1) + semis;
}

float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

float NoteHz(const std::string& name) { return MidiHz(static_cast<float>(NoteMidi(name))); }

float Oscillator::Next(float hz) {
    const float dt = hz / Rate;
    float out = 0.0f;
    switch (_wave) {
    case Wave::Sine: out = std::sin(2.0f * Pi * _phase); break;
    case Wave::Saw: out = 2.0f * _phase - 1.0f - PolyBlep(_phase, dt); break;
    case Wave::Triangle:
        // Its harmonics fall off fast enough that the plain shape does not alias audibly.
        out = 4.0f * std::abs(_phase - 0.5f) - 1.0f;
        break;
    case Wave::Square:
    case Wave::Pulse25: {
        const float width = _wave == Wave::Pulse25 ? 0.25f : 0.5f;
        out = _phase < width ? 1.0f : -1.0f;
        out += PolyBlep(_phase, dt);
        // The falling edge lies at phase `width`; the shift moves it to 0, where PolyBlep
        // corrects. With width 0.25, phase 0.25 becomes 0.
        out -= PolyBlep(std::fmod(_phase + 1.0f - width, 1.0f), dt);
        break;
    }
    }
    _phase += dt;
    // Frequency modulation may run the phase either way.
    if (_phase >= 1.0f) _phase -= std::floor(_phase);
    // floor rounds down, so -0.2 becomes -0.2 + 1 = 0.8.
    if (_phase < 0.0f) _phase -= std::floor(_phase);
    return out;
}

Svf::Out Svf::Process(float x, float hz, float q) {
    // The tangent below grows without bound towards half the sample rate, so the cutoff stops
    // short of it.
    hz = std::clamp(hz, 10.0f, Rate * 0.45f);
    // Sweeping cutoffs move a little every sample; steps of a fifth of a percent are inaudible
    // and spare most of the tangents.
    if (std::abs(hz - _hz) > 0.002f * _hz || q != _q) {
        // Stores the cutoff actually used, so tiny moves add up until they pass the threshold. The
        // initial -1 forces a calculation on the first call.
        _hz = hz;
        _q = q;
        const float g = std::tan(Pi * hz / Rate);
        _k = 1.0f / q;
        _a1 = 1.0f / (1.0f + g * (g + _k));
        _a2 = g * _a1;
        _a3 = g * _a2;
    }
    const float k = _k, a1 = _a1, a2 = _a2, a3 = _a3;
    const float v3 = x - _ic2;
    const float v1 = a1 * _ic1 + a2 * v3;
    const float v2 = _ic2 + a2 * _ic1 + a3 * v3;
    // The states advance after both outputs are computed, since v1 and v2 need the old values.
    _ic1 = 2.0f * v1 - _ic1;
    _ic2 = 2.0f * v2 - _ic2;
    return {v2, v1, x - k * v1 - v2};
}

float Adsr(float t, float attack, float decay, float sustain, float release, float held) {
    auto level = [&](float u) {
        if (u < attack) return u / attack;
        u -= attack;
        return sustain + (1.0f - sustain) * std::exp(-u / std::max(decay, 1e-4f));
    };
    if (t < 0.0f) return 0.0f;
    if (t < held) return level(t);
    // Release starts from the level reached, not from sustain: with attack 0.1 and held 0.05 it
    // fades from 0.5, without a jump.
    float start = level(held);
    float r = (t - held) / std::max(release, 1e-4f);
    return r >= 1.0f ? 0.0f : start * (1.0f - r) * (1.0f - r);
}

float Decay(float t, float attack, float tau) {
    if (t < 0.0f) return 0.0f;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

Reverb::Reverb(float roomSize, float damping, float width) : _feedback(roomSize), _damp(damping), _width(width) {
    // Delay lengths (at 44.1 kHz in the original design) scaled to our rate; the right side is detuned.
    static const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int allpasses[4] = {556, 441, 341, 225};
    const float scale = Rate / 44100.0f;
    for (int side = 0; side < 2; ++side) {
        for (int c : combs) {
            Comb comb;
            comb.Buffer.assign(static_cast<size_t>((c + side * 23) * scale), 0.0f);
            _combs[side].push_back(comb);
        }
        for (int a : allpasses) {
            Allpass ap;
            ap.Buffer.assign(static_cast<size_t>((a + side * 23) * scale), 0.0f);
            _allpasses[side].push_back(ap);
        }
    }
}

void Reverb::Process(float in, float& left, float& right) {
    float out[2] = {0.0f, 0.0f};
    const float input = in * 0.015f;
    for (int side = 0; side < 2; ++side) {
        for (Comb& c : _combs[side]) {
            float y = c.Buffer[c.Index];
            // A one-pole low pass inside the loop, so high frequencies fade faster with each pass.
            // The feedback must stay below 1 for the tail to die away.
            c.Store = y * (1.0f - _damp) + c.Store * _damp;
            c.Buffer[c.Index] = input + c.Store * _feedback;
            c.Index = (c.Index + 1) % c.Buffer.size();
            out[side] += y;
        }
        for (Allpass& a : _allpasses[side]) {
            float b = a.Buffer[a.Index];
            float y = -out[side] + b;
            a.Buffer[a.Index] = out[side] + b * 0.5f;
            a.Index = (a.Index + 1) % a.Buffer.size();
            out[side] = y;
        }
    }
    // Width 1 keeps the sides separate (1 and 0); width 0 gives both outputs the same
    // half-and-half mix.
    const float wet1 = 0.5f * (1.0f + _width), wet2 = 0.5f * (1.0f - _width);
    left = out[0] * wet1 + out[1] * wet2;
    right = out[1] * wet1 + out[0] * wet2;
}

PingPong::PingPong(float delaySeconds, float feedback, float toneHz)
    : _left(Frames(delaySeconds), 0.0f), _right(Frames(delaySeconds), 0.0f), _feedback(feedback), _toneHz(toneHz) {}

void PingPong::Process(float in, float& left, float& right) {
    // Both old samples are read before either line is overwritten. An impulse comes out on the
    // left after one delay and on the right after two. The delay must be at least one frame, or
    // the modulo below divides by zero.
    float l = _left[_index], r = _right[_index];
    // Input enters on the left; each repeat crosses to the other side, a little darker.
    _left[_index] = in + _toneR.Low(r, _toneHz, 0.6f) * _feedback;
    _right[_index] = _toneL.Low(l, _toneHz, 0.6f) * _feedback;
    _index = (_index + 1) % _left.size();
    left = l;
    right = r;
}

void MixPanned(std::vector<float>& stereo, const std::vector<float>& mono, size_t startFrame, float gain, float pan) {
    const float angle = (pan + 1.0f) * Pi / 4.0f;
    // The factor of root two makes the centre unity: cos(pi/4) * 1.414 = 1 per side. Hard left
    // gives 1.414 and 0, the same total power.
    const float gl = std::cos(angle) * gain * 1.41421356f, gr = std::sin(angle) * gain * 1.41421356f;
    const size_t frames = stereo.size() / 2;
    // Adds to what is already there and drops whatever runs past the end, so tails never lengthen
    // the mix.
    for (size_t i = 0; i < mono.size() && startFrame + i < frames; ++i) {
        stereo[(startFrame + i) * 2] += mono[i] * gl;
        stereo[(startFrame + i) * 2 + 1] += mono[i] * gr;
    }
}

void MixMono(std::vector<float>& into, const std::vector<float>& mono, size_t startFrame, float gain) {
    for (size_t i = 0; i < mono.size() && startFrame + i < into.size(); ++i) into[startFrame + i] += mono[i] * gain;
}

} // namespace bw::tools::dsp
