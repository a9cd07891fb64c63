// Frame time: what the engine's clock step (frame step 2) publishes.
// Seconds throughout. The game clock advances by the scaled frame time.
#pragma once

#include <cstdint>

namespace bw {

struct Time {
    float DeltaTime = 0;          // scaled duration of this frame (s)
    float UnscaledDeltaTime = 0;  // real duration of this frame, clamped to 0.1 s (fixed when headless)
    double GameClock = 0;         // scaled time since the engine started (s)
    double RealClock = 0;         // unscaled time since the engine started (s)
    float TimeScale = 1;          // multiplies real time into game time
    float FixedDeltaTime = 0.02f; // physics step (s)
    int TargetFrameRate = -1;     // frames per second the loop waits for; <= 0: the backend's default (the
                                  // program's window: the display's refresh; headless: as fast as possible)
    int64_t FrameCount = 0;       // frames run so far

    // The game clock as the game reads it (32-bit float seconds).
    float Clock() const { return float(GameClock); }
};

} // namespace bw
