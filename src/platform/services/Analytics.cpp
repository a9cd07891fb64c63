#include "platform/services/Analytics.h"

#include "platform/core/Log.h"
#include "platform/store/XdgFolders.h"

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

Analytics::Analytics(std::filesystem::path file) : _file(std::move(file)) {}

Analytics::~Analytics() {
    if (_fd >= 0) ::close(_fd);
}

std::filesystem::path Analytics::DefaultFile() { return DefaultStateFolder() / "analytics.jsonl"; }

void Analytics::FirstInteraction() { Record("first_interaction", std::nullopt); }
void Analytics::LevelStart(std::string_view level) { Record("level_start", level); }
void Analytics::LevelComplete(std::string_view level) { Record("level_complete", level); }
void Analytics::LevelQuit(std::string_view level) { Record("level_quit", level); }

void Analytics::ReportFailure(const std::string& what) {
    if (_failureLogged) return;
    _failureLogged = true;
    Log::Warning("Analytics: " + _file.string() + ": " + what + "; events are dropped");
}

bool Analytics::EnsureOpen() {
    if (_fd >= 0) return true;
    std::error_code ec;
    if (!_file.parent_path().empty()) std::filesystem::create_directories(_file.parent_path(), ec);
    if (ec) {
        ReportFailure("cannot create the folder: " + ec.message());
        return false;
    }
    _fd = ::open(_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (_fd < 0) {
        ReportFailure(std::string("cannot open: ") + std::strerror(errno));
        return false;
    }
    return true;
}

void Analytics::Record(std::string_view event, std::optional<std::string_view> level) {
    nlohmann::ordered_json line;
    line["time"] = UtcTimestamp();
    line["event"] = event;
    if (level) line["level"] = *level;
    // Level names come from content; bytes that are not UTF-8 are replaced, never thrown on.
    std::string text =
        (_lineCut ? "\n" : "") + line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    if (!EnsureOpen()) return;
    ssize_t written = -1;
    do {
        written = ::write(_fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written == ssize_t(text.size())) {
        _lineCut = false;
        return;
    }
    if (written < 0) {
        ReportFailure(std::string("write failed: ") + std::strerror(errno));
        return;
    }
    // Part of the line reached the file: the next line starts on a fresh line of its own.
    _lineCut = true;
    ReportFailure("write cut short (disk full?)");
}

} // namespace bw
