/*
 * Reads and writes a small JSON file holding the window's size, fullscreen state and bound keys,
 * and settles which of these apply at launch and at exit. Loading is strict about size and
 * fullscreen, where one bad value fails the whole read, but lenient about keys. RememberedWindow
 * and RememberWindow wrap the load and the save so that a failure ends as a log line and a usable
 * result. The functions that merge in the command line touch no file and work on copies.
 */
#include "app/WindowSettings.h"

#include <nlohmann/json.hpp>

#include "platform/core/AtomicFile.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

namespace bw::app {

namespace {

constexpr int64_t MinWindowSide = 200;
constexpr int64_t MaxWindowSide = 16384;

bool SideFits(int64_t side) { return side >= MinWindowSide && side <= MaxWindowSide; }

// The bound keys of the file over the defaults; a key that cannot be read keeps its default.
KeyBindings ReadKeys(const nlohmann::json& j, const std::filesystem::path& file, KeyBindings keys) {
    // Edits go to a copy so that the bindings passed in are still whole if the pair has to be
    // rejected below.
    KeyBindings read = keys;
    const std::pair<const char*, Key*> slots[] = {{"throwKey", &read.Throw}, {"backKey", &read.Back}};
    for (auto [name, slot] : slots) {
        if (!j.contains(name)) continue;
        // Key::Count marks a value that is not a string; get<std::string> would throw on it.
        const Key k = j[name].is_string() ? KeyFromName(j[name].get<std::string>()) : Key::Count;
        if (Bindable(k)) *slot = k;
        else Log::Warning("window settings " + file.string() + ": " + name + " " + j[name].dump() + " ignored");
    }
    // Checked once both slots are filled, because a file with only throwKey can still clash with
    // the default back key. A clash drops both keys, even one that was valid alone.
    if (read.Throw != read.Back) return read;
    Log::Warning("window settings " + file.string() + ": throw and back on one key; both left as they were");
    return keys;
}

} // namespace

Result<WindowSettings> LoadWindowSettings(const std::filesystem::path& file) {
    WindowSettings s;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return s;
    auto fail = [&file](ErrorCode code, const std::string& what) {
        return MakeError(code, file.string() + ": " + what);
    };
    // A regular file only, opened without blocking: a FIFO here would hang the start.
    Result<std::string> text = ReadRegularFile(file, file.string(), 64 << 10);
    if (!text) return text.GetError();
    // The false turns off exceptions: malformed text comes back as a discarded value, tested next.
    nlohmann::json j = nlohmann::json::parse(text.Value(), nullptr, false);
    if (j.is_discarded()) return fail(ErrorCode::ParseError, "not JSON");
    if (!j.is_object()) return fail(ErrorCode::WrongType, "not a JSON object");
    // Types are checked before the reads below, since get and value throw on a mismatch. 540
    // passes, but 540.0 is parsed as a floating-point number and refused.
    for (const char* key : {"width", "height"}) {
        if (!j.contains(key)) return fail(ErrorCode::InvalidValue, std::string("no ") + key);
        if (!j[key].is_number_integer()) return fail(ErrorCode::WrongType, std::string(key) + " is not a whole number");
    }
    if (j.contains("fullscreen") && !j["fullscreen"].is_boolean())
        return fail(ErrorCode::WrongType, "fullscreen is not true or false");
    // Read as 64 bits and range-checked before narrowing, so 4294967836 is refused instead of
    // wrapping to 540.
    const int64_t w = j["width"].get<int64_t>(), h = j["height"].get<int64_t>();
    if (!SideFits(w) || !SideFits(h)) return fail(ErrorCode::InvalidValue, "window size out of range");
    s.Width = int(w);
    s.Height = int(h);
    s.Fullscreen = j.value("fullscreen", false);
    // A key binding that cannot be read falls back on its own; the window keeps its size.
    s.Keys = ReadKeys(j, file, s.Keys);
    return s;
}

Result<void> SaveWindowSettings(const std::filesystem::path& file, const WindowSettings& s) {
    // Replaced whole, never edited in place: a crash mid-save leaves the old settings or the new.
    const std::string text = nlohmann::json{{"width", s.Width},
                                            {"height", s.Height},
                                            {"fullscreen", s.Fullscreen},
                                            {"throwKey", std::string(KeyName(s.Keys.Throw))},
                                            {"backKey", std::string(KeyName(s.Keys.Back))}}
                                 .dump(1) +
                             "\n";
    return WriteFileAtomically(file, text);
}

WindowSettings LaunchWindowSettings(const WindowSettings& remembered, const Options& o) {
    WindowSettings s = remembered;
    // The size is taken over only as a pair; one side alone leaves the remembered size.
    if (o.Width && o.Height) {
        s.Width = *o.Width;
        s.Height = *o.Height;
    }
    if (o.Fullscreen) s.Fullscreen = true;
    return s;
}

std::optional<WindowSettings> SettingsToRemember(const WindowSettings& remembered, const Options& o, IVec2 windowSize,
                                                 bool fullscreen) {
    // Any one of the three options is enough to keep this launch from being remembered.
    if (o.Width || o.Height || o.Fullscreen) return std::nullopt;
    // Starting from the remembered settings carries over the keys, and the old size when the one
    // below is not taken.
    WindowSettings s = remembered;
    s.Fullscreen = fullscreen;
    // A size outside the limits must not be stored: the next load would reject the whole file,
    // keys included.
    if (!fullscreen && SideFits(windowSize.x) && SideFits(windowSize.y)) {
        s.Width = windowSize.x;
        s.Height = windowSize.y;
    }
    return s;
}

WindowSettings RememberedWindow(const std::filesystem::path& file) {
    Result<WindowSettings> read = LoadWindowSettings(file);
    if (read) return read.Value();
    Log::Warning("window settings ignored: " + read.GetError().Message);
    return WindowSettings{};
}

bool RememberWindow(const std::filesystem::path& file, const WindowSettings& settings) {
    if (Result<void> saved = SaveWindowSettings(file, settings); !saved) {
        Log::Warning("cannot write window settings: " + saved.GetError().Message);
        return false;
    }
    return true;
}

void ApplyRememberedKeys(Input& input, const KeyBindings& keys) {
    if (!input.SetBindings(keys))
        Log::Warning("key bindings ignored: throw " + std::string(KeyName(keys.Throw)) + ", back " +
                     std::string(KeyName(keys.Back)) + " (two different keys, not a focus key)");
}

} // namespace bw::app
