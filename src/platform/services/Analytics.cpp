#include "platform/services/Analytics.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace bw {
namespace {

// ISO 8601 in UTC with milliseconds: "2025-03-01T12:00:00.250Z".
std::string UtcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40] = {};
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", int(ms % 1000));
    return text;
}

} // namespace

Analytics::Analytics(std::filesystem::path file, uint64_t maxBytes) : _out(std::move(file), maxBytes) {}

Analytics::~Analytics() = default;

void Analytics::FirstInteraction() { Record("first_interaction", std::nullopt); }
void Analytics::LevelStart(std::string_view level) { Record("level_start", level); }
void Analytics::LevelComplete(std::string_view level) { Record("level_complete", level); }
void Analytics::LevelQuit(std::string_view level) { Record("level_quit", level); }

void Analytics::Record(std::string_view event, std::optional<std::string_view> level) {
    nlohmann::ordered_json line;
    line["time"] = UtcTimestamp();
    line["event"] = event;
    if (level) line["level"] = *level;
    // Level names come from content; bytes that are not UTF-8 are replaced, never thrown on.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    Result<void> written = _out.Append(text);
    if (written) {
        _failing = false;
        return;
    }
    // Once per run of failures: a disk that fills again after clearing is worth a line.
    if (!_failing)
        Log::Warning("Analytics: " + written.GetError().Message + "; events are dropped until it can be written");
    _failing = true;
}

} // namespace bw
