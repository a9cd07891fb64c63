// Rng: the generators' own small random source (PCG32). Every generator seeds
// it with a fixed number, so the same build writes byte-identical content; it
// is deliberately independent of the standard library's distributions, whose
// output may differ between implementations.
#pragma once

#include <cstdint>

namespace bw::tools {

class Rng {
public:
    // Starts the sequence for the given seed; equal seeds give equal sequences.
    explicit Rng(uint64_t seed) : _state(0), _inc((seed << 1u) | 1u) {
        NextU32();
        _state += seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
        NextU32();
    }

    // Next raw 32-bit value.
    uint32_t NextU32() {
        uint64_t old = _state;
        _state = old * 6364136223846793005ull + _inc;
        uint32_t xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
    }

    // Uniform in [0, 1).
    float Uniform() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

    // Uniform in [-1, 1).
    float Bipolar() { return Uniform() * 2.0f - 1.0f; }

    // Uniform integer in [0, n); n must be positive.
    int Below(int n) { return static_cast<int>(NextU32() % static_cast<uint32_t>(n)); }

private:
    uint64_t _state;
    uint64_t _inc;
};

} // namespace bw::tools
