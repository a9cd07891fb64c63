/*
 * Expands one 64-bit seed into four state words and derives floats, integers and sphere points
 * from them. Each draw advances that state, so the order of calls decides the results.
 */
#include "platform/core/Random.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
} // namespace

void Random::Seed(uint64_t seed) {
    // SplitMix advances seed by reference, giving four different words; a state of all zeros would
    // make Next return 0 forever.
    for (uint64_t& s : _s) s = SplitMix(seed);
}

uint64_t Random::Next() {
    uint64_t result = Rotl(_s[1] * 5, 7) * 9;
    uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 45);
    return result;
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
    return float(Next() >> 40) / float((1u << 24) - 1);
}

int Random::Range(int n) {
    if (n <= 0) return 0;
    // Keeping 31 bits leaves room for the modulo result in an int.
    return int((Next() >> 33) % uint64_t(n));
}

Vec3 Random::OnUnitSphere() {
    float z = 2.0f * float(Next() >> 40) / float(1u << 24) - 1.0f;
    float a = 2.0f * glm::pi<float>() * float(Next() >> 40) / float(1u << 24);
    // Rounding could push the difference below zero, and sqrt would give NaN.
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

} // namespace bw
