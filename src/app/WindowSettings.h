// WindowSettings: the window's size and fullscreen state, remembered between
// launches in a small JSON file in the config folder (not in the game's store).
#pragma once

#include <filesystem>

namespace bw::app {

struct WindowSettings {
    int Width = 540;
    int Height = 960;
    bool Fullscreen = false;
};

// The remembered settings, or the defaults when the file is absent or bad (logged once).
WindowSettings LoadWindowSettings(const std::filesystem::path& file);
// Writes the file atomically (a temporary file renamed over the old one).
bool SaveWindowSettings(const std::filesystem::path& file, const WindowSettings& settings);

} // namespace bw::app
