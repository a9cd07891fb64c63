// ComfortSettings: puts the stored comfort options (StoredSettings) into
// effect: the engine's Accessibility values (reduced motion, which follows the
// desktop's or browser's preference until the player sets it; high contrast;
// text size; one-switch scanning) and the mixer's two levels. The game calls
// it once the store and the mixer exist, and the settings pages after every change.
#pragma once

namespace bw {
class Engine;
class Material;
} // namespace bw

namespace bladewheel {

// Seconds the focus rests on each button while one-switch play scans the screen.
inline constexpr float OneSwitchScanSeconds = 1.5f;

// How much high contrast dims the wheel behind the knives (the wheel shader's "_Darken").
inline constexpr float HighContrastWheelDarken = 0.85f;
// The knives' bright rim in high contrast (thousandths of the view's height) and their shared material.
inline constexpr float HighContrastKnifeRim = 5.0f;
inline constexpr const char* KnifeMaterial = "materials/knife.json";

// Applies every stored comfort option to the engine (and the mixer, when
// there is one), and the contrast to the wheel's material when "Wheel" is loaded.
void ApplyComfortSettings(bw::Engine& engine);
// Dims or restores a wheel material for the engine's current contrast.
void ApplyWheelContrast(bw::Material& wheelMaterial);

} // namespace bladewheel
