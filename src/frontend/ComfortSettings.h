// ComfortSettings: puts the stored comfort options (StoredSettings) into
// effect: the engine's Accessibility values (reduced motion, which follows the
// desktop's or browser's preference until the player sets it; high contrast;
// text size; one-switch scanning) and the mixer's two levels. The game calls
// it once the store and the mixer exist, and the settings pages after every change.
#pragma once

namespace bw {
class Engine;
}

namespace bladewheel {

// Seconds the focus rests on each button while one-switch play scans the screen.
inline constexpr float OneSwitchScanSeconds = 1.5f;

// Applies every stored comfort option to the engine (and the mixer, when there is one).
void ApplyComfortSettings(bw::Engine& engine);

} // namespace bladewheel
