// WindowSettings: the window's size and fullscreen state, remembered between
// launches in a small JSON file in the config folder (not in the game's store),
// with the keys the player bound to throw and back ("throwKey", "backKey": key names).
#pragma once

#include <filesystem>
#include <optional>

#include "app/Options.h"
#include "platform/core/Math.h"
#include "platform/core/Result.h"
#include "platform/input/Input.h"

namespace bw::app {

struct WindowSettings {
    int Width = 540;
    int Height = 960;
    bool Fullscreen = false;
    KeyBindings Keys{};
};

// The remembered settings, or the defaults when there is no file. A file that cannot be
// read or is damaged is an error naming it: what ReadRegularFile reports, ParseError (not
// JSON), WrongType (not an object, a size not a whole number, fullscreen not true or false),
// InvalidValue (a size missing or outside 200 to 16384). The file is left as it is. A key
// binding that cannot be read is no error: that key keeps its default, with a warning.
Result<WindowSettings> LoadWindowSettings(const std::filesystem::path& file);
// Writes the file atomically (a temporary file renamed over the old one): Io when it
// cannot, InvalidValue when something other than a file (a FIFO, a folder) is in the way.
Result<void> SaveWindowSettings(const std::filesystem::path& file, const WindowSettings& settings);

// The settings the player left last time; the defaults, with one warning, when the file is damaged.
WindowSettings RememberedWindow(const std::filesystem::path& file);
// Keeps the settings for the next launch; a failure costs one warning, never the session.
// True when they were written.
bool RememberWindow(const std::filesystem::path& file, const WindowSettings& settings);
// Binds the remembered throw and back keys; keys the game cannot bind are one warning and
// the defaults.
void ApplyRememberedKeys(Input& input, const KeyBindings& keys);

// This launch's window: the remembered one with the command line's size and fullscreen on top.
WindowSettings LaunchWindowSettings(const WindowSettings& remembered, const Options& options);
// What to remember at exit, from the window as the player left it (size in
// screen points, fullscreen state); nothing when the command line chose the
// size or fullscreen, since those hold for one launch only. While fullscreen
// the remembered windowed size is kept.
std::optional<WindowSettings> SettingsToRemember(const WindowSettings& remembered, const Options& options,
                                                 IVec2 windowSize, bool fullscreen);

} // namespace bw::app
