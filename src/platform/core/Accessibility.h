// Accessibility: the player's comfort options that the engine's own systems
// honour, set by the game from its stored settings. Punch tweens hold still
// and animator transitions cut under ReducedMotion; the user interface
// darkens its panels and lightens and outlines its text under HighContrast,
// multiplies every text size by TextScale, and with a ScanInterval moves the
// keyboard focus on by itself so that one key (the throw key) can work every
// screen. Plain values, owned by the engine; nothing here is saved.
#pragma once

namespace bw {

struct Accessibility {
    bool ReducedMotion = false; // no shakes, punches or camera glides
    bool HighContrast = false;  // the UI's high-contrast palette
    float TextScale = 1.0f;     // every text's size multiplier (1, 1.25, 1.5)
    float ScanInterval = 0.0f;  // seconds of real time per focus step; 0: the focus stays put
    // One-switch play: the focus steps through the screen by itself.
    bool Scanning() const { return ScanInterval > 0.0f; }
};

} // namespace bw
