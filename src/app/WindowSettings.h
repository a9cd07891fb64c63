// WindowSettings: the window's size and fullscreen state, remembered between
// launches in a small JSON file in the config folder (not in the game's store),
// with the keys the player bound to throw and back ("throwKey", "backKey": key names).
#pragma once

#include <filesystem>
#include <optional>

#include "app/Options.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"

namespace bw::app {

struct WindowSettings {
    int Width = 540;
    int Height = 960;
    bool Fullscreen = false;
    KeyBindings Keys{};
};

// The remembered settings, or the defaults when the file is absent or bad (logged once).
WindowSettings LoadWindowSettings(const std::filesystem::path& file);
// Writes the file atomically (a temporary file renamed over the old one).
bool SaveWindowSettings(const std::filesystem::path& file, const WindowSettings& settings);

// This launch's window: the remembered one with the command line's size and fullscreen on top.
WindowSettings LaunchWindowSettings(const WindowSettings& remembered, const Options& options);
// What to remember at exit, from the window as the player left it (size in
// screen points, fullscreen state); nothing when the command line chose the
// size or fullscreen, since those hold for one launch only. While fullscreen
// the remembered windowed size is kept.
std::optional<WindowSettings> SettingsToRemember(const WindowSettings& remembered, const Options& options,
                                                 IVec2 windowSize, bool fullscreen);

} // namespace bw::app
