// The game's one seedable random generator (xoshiro256**).
// The same seed gives the same sequence on every machine.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace bw {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    // Uniform float in [0, 1], both ends included.
    float Value();
    // Uniform integer in [0, n); 0 when n <= 0.
    int Range(int n);
    // Uniform integer in [min, max).
    int Range(int min, int max) { return min + Range(max - min); }
    // A uniformly distributed point on the unit sphere.
    Vec3 OnUnitSphere();
    uint64_t Next();
    // The generator's four words of state (hashing a game's state).
    const uint64_t* State() const { return _s; }

private:
    uint64_t _s[4] = {};
};

} // namespace bw
