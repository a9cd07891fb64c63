/*
 * Keeps the window's size, fullscreen flag and key bindings across launches. Loading checks the
 * JSON before using it: a bad size or flag rejects the whole file, while a bad key binding costs
 * only the bindings. Two pure functions stand between file and window: one lays the command line
 * over the remembered settings at launch, the other works out from the final window what to save.
 * The same bounds of 200 to 16384 apply on loading and on remembering, so a size taken from the
 * window is accepted at the next load.
 */
#include "app/WindowSettings.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/AtomicFile.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

namespace bw::app {

WindowSettings LoadWindowSettings(const std::filesystem::path& file) {
    WindowSettings s;
    std::error_code ec;
    // With the error_code overload a failed lookup does not throw; it counts as no file and gives
    // the defaults without a warning.
    if (!std::filesystem::exists(file, ec)) return s;
    try {
        // A regular file only, opened without blocking: a FIFO here would hang the start.
        Result<std::string> text = ReadRegularFile(file, file.string(), 64 << 10);
        if (!text) throw std::invalid_argument(text.GetError().Message);
        nlohmann::json j = nlohmann::json::parse(text.Value());
        if (!j.is_object()) throw std::invalid_argument("not a JSON object");
        // Both sizes are required: at() throws on a missing key, and the catch below turns that
        // into defaults.
        for (const char* key : {"width", "height"})
            if (!j.at(key).is_number_integer()) throw std::invalid_argument(std::string(key) + " is not a whole number");
        if (j.contains("fullscreen") && !j["fullscreen"].is_boolean())
            throw std::invalid_argument("fullscreen is not true or false");
        // Read as 64-bit so the range check comes before the narrowing to int; a huge number is
        // rejected instead of wrapping into range.
        int64_t w = j["width"].get<int64_t>(), h = j["height"].get<int64_t>();
        if (w < 200 || h < 200 || w > 16384 || h > 16384) throw std::out_of_range("window size out of range");
        s.Width = int(w);
        s.Height = int(h);
        s.Fullscreen = j.value("fullscreen", false);
        // A key binding that cannot be read falls back on its own; the window keeps its size.
        KeyBindings read = s.Keys;
        // The bindings are edited in a copy, so s.Keys stays untouched until the pair has been
        // checked together.
        const std::pair<const char*, Key*> keys[] = {{"throwKey", &read.Throw}, {"backKey", &read.Back}};
        for (auto [name, slot] : keys) {
            if (!j.contains(name)) continue;
            // A value that is not a string becomes Key::Count and meets the same Bindable test as
            // a named key.
            const Key k = j[name].is_string() ? KeyFromName(j[name].get<std::string>()) : Key::Count;
            if (Bindable(k)) *slot = k;
            else Log::Warning("window settings " + file.string() + ": " + name + " " + j[name].dump() + " ignored");
        }
        // Compared after both slots are read, since one entry can clash with a default: a file
        // that sets only throwKey, to the key back already has, changes neither.
        if (read.Throw != read.Back) s.Keys = read;
        else Log::Warning("window settings " + file.string() + ": throw and back on one key; both left as they were");
    } catch (const std::exception& e) {
        Log::Warning("window settings " + file.string() + " ignored: " + e.what());
        // Fresh defaults, because s may already hold part of the file's values.
        return WindowSettings{};
    }
    return s;
}

bool SaveWindowSettings(const std::filesystem::path& file, const WindowSettings& s) {
    // Replaced whole, never edited in place: a crash mid-save leaves the old settings or the new.
    const std::string text =
        nlohmann::json{{"width", s.Width},
                       {"height", s.Height},
                       {"fullscreen", s.Fullscreen},
                       {"throwKey", std::string(KeyName(s.Keys.Throw))},
                       {"backKey", std::string(KeyName(s.Keys.Back))}}
            .dump(1) +
        "\n";
    if (Result<void> written = WriteFileAtomically(file, text); !written) {
        Log::Warning("cannot write window settings: " + written.GetError().Message);
        return false;
    }
    return true;
}

WindowSettings LaunchWindowSettings(const WindowSettings& remembered, const Options& o) {
    WindowSettings s = remembered;
    // A size override needs both numbers; with only a width given, the remembered width and height
    // both stay.
    if (o.Width && o.Height) {
        s.Width = *o.Width;
        s.Height = *o.Height;
    }
    if (o.Fullscreen) s.Fullscreen = true;
    return s;
}

std::optional<WindowSettings> SettingsToRemember(const WindowSettings& remembered, const Options& o, IVec2 windowSize,
                                                 bool fullscreen) {
    if (o.Width || o.Height || o.Fullscreen) return std::nullopt;
    // Starting from the remembered settings carries the key bindings through, as the window knows
    // nothing of them.
    WindowSettings s = remembered;
    s.Fullscreen = fullscreen;
    // A window 150 points wide fails the test, so the old width and height are both kept.
    if (!fullscreen && windowSize.x >= 200 && windowSize.y >= 200 && windowSize.x <= 16384 && windowSize.y <= 16384) {
        s.Width = windowSize.x;
        s.Height = windowSize.y;
    }
    return s;
}

} // namespace bw::app
