// StateHash: a 64-bit fingerprint of the game's state at one moment, for
// determinism checks and replays. It covers every object of the loaded scenes
// (scene, name, active flag, local position, rotation and scale, in scene and
// child order, inactive objects included), the run state of StartGame (mode,
// score, multiplier, bonus meter, continue flag), the wheel's speed and
// speed-up timer, and the clock (time scale, physics step, game clock).
// Floats are hashed by their bits: two states hash alike only when they are
// the same to the last bit. Reads only; depends on the engine and gameplay.
#pragma once

#include <cstdint>
#include <string>

namespace bw {
class Engine;
}

namespace bw::app {

// The fingerprint of the engine's current state.
uint64_t GameStateHash(Engine& engine);

// A run's fingerprint: the frames' fingerprints folded in order.
class RunHash {
public:
    // Folds in one frame's fingerprint.
    void Add(uint64_t frameHash);
    uint64_t Value() const { return _value; }
    int64_t Frames() const { return _frames; }

private:
    uint64_t _value = 0x6a09e667f3bcc908ULL;
    int64_t _frames = 0;
};

// A fingerprint as 16 lower-case hex digits ("00ab...").
std::string FormatHash(uint64_t hash);

} // namespace bw::app
