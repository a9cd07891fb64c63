// Instruments: the voices of the music loop. Each renders one note (or hit)
// into a mono buffer starting at the note's onset, including its release.
// Levels are roughly matched (peaks near 1 at full velocity); the mixer sets
// the balance. Noise-based voices take a seed so every hit is reproducible.
#pragma once

#include <cstdint>
#include <vector>

namespace bw::tools::music {

using Buffer = std::vector<float>;

Buffer Kick(float velocity);
Buffer Snare(float velocity, uint64_t seed);
Buffer Clap(float velocity, uint64_t seed);
Buffer Hat(float velocity, bool open, uint64_t seed);
Buffer Shaker(float velocity, uint64_t seed);
Buffer Crash(float velocity, uint64_t seed);

// Pitched voices: frequency in Hz, held for `held` seconds.
Buffer Bass(float hz, float held, float velocity);
Buffer PadVoice(float hz, float held, float velocity, float detuneCents, float brightness);
Buffer Pluck(float hz, float held, float velocity);
Buffer Arp(float hz, float held, float velocity);
Buffer Lead(float hz, float held, float velocity);
Buffer Bell(float hz, float held, float velocity);

} // namespace bw::tools::music
