// Dsp: the synthesis building blocks the sound generators share - band-limited
// oscillators, a state-variable filter, envelopes, seeded noise, and the
// stereo delay and reverb the music sends to. Everything runs at SampleRate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Rng.h"
#include "common/Wav.h"

namespace bw::tools::dsp {

constexpr float Pi = 3.14159265358979f;
constexpr float Rate = static_cast<float>(SampleRate);

// Frequency (Hz) of a note name such as "A4", "C#5" or "Eb3" (A4 = 440 Hz).
float NoteHz(const std::string& name);

// Frequency (Hz) of a MIDI note number.
float MidiHz(float note);

// MIDI number of a note name.
int NoteMidi(const std::string& name);

enum class Wave { Sine, Triangle, Saw, Square, Pulse25 };

// A phase-accumulating oscillator; saw and square use polyBLEP so they do not alias audibly.
class Oscillator {
public:
    explicit Oscillator(Wave wave, float phase = 0.0f) : _wave(wave), _phase(phase) {}

    // Next sample at frequency hz (may change every sample).
    float Next(float hz);

private:
    Wave _wave;
    float _phase; // 0..1
};

// Topology-preserving state-variable filter (low, band and high pass at once).
class Svf {
public:
    struct Out {
        float Low, Band, High;
    };
    // Filters one sample with cutoff hz and resonance q (0.5 gentle .. 10 sharp).
    Out Process(float x, float hz, float q);
    float Low(float x, float hz, float q) { return Process(x, hz, q).Low; }
    float Band(float x, float hz, float q) { return Process(x, hz, q).Band; }
    float High(float x, float hz, float q) { return Process(x, hz, q).High; }

private:
    float _ic1 = 0.0f, _ic2 = 0.0f;
    float _hz = -1.0f, _q = -1.0f; // the cutoff and resonance the coefficients below were made for
    float _a1 = 0.0f, _a2 = 0.0f, _a3 = 0.0f, _k = 0.0f;
};

// Attack-decay-sustain-release level at time t (s) for a note held for `held` seconds.
float Adsr(float t, float attack, float decay, float sustain, float release, float held);

// Exponential decay from 1 with time constant tau (s), after a short linear attack (s).
float Decay(float t, float attack, float tau);

// Seeded white noise in [-1, 1].
class Noise {
public:
    explicit Noise(uint64_t seed) : _rng(seed) {}
    float Next() { return _rng.Bipolar(); }

private:
    Rng _rng;
};

// A stereo reverb after the classic parallel-comb / series-allpass design.
class Reverb {
public:
    Reverb(float roomSize, float damping, float width);
    // Processes one mono input sample into a stereo wet pair.
    void Process(float in, float& left, float& right);

private:
    struct Comb {
        std::vector<float> Buffer;
        size_t Index = 0;
        float Store = 0.0f;
    };
    struct Allpass {
        std::vector<float> Buffer;
        size_t Index = 0;
    };
    std::vector<Comb> _combs[2];
    std::vector<Allpass> _allpasses[2];
    float _feedback;
    float _damp;
    float _width;
};

// A ping-pong echo with a low-passed, decaying feedback.
class PingPong {
public:
    PingPong(float delaySeconds, float feedback, float toneHz);
    void Process(float in, float& left, float& right);

private:
    std::vector<float> _left, _right;
    size_t _index = 0;
    float _feedback;
    Svf _toneL, _toneR;
    float _toneHz;
};

// Mixes mono into stereo at a position with equal-power panning (-1 left .. 1 right).
void MixPanned(std::vector<float>& stereo, const std::vector<float>& mono, size_t startFrame, float gain, float pan);

// Adds mono into a mono buffer at startFrame, scaled by gain.
void MixMono(std::vector<float>& into, const std::vector<float>& mono, size_t startFrame, float gain);

// Frames in seconds.
inline size_t Frames(float seconds) { return static_cast<size_t>(seconds * Rate + 0.5f); }

} // namespace bw::tools::dsp
