/*
 * Keeps the log's whole state in one mutex-guarded object and hands a line in turn to stderr, the
 * log file, the sink and the in-memory capture. Info, Warning and Error only pick the level; Write
 * does the work while holding the lock, so lines from several threads reach these places in one
 * order. The setters and the capture queries take the same non-recursive lock, so a sink must not
 * call them either.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/core/RotatingFile.h"

namespace bw::Log {
namespace {

struct State {
    std::mutex Mutex;
    bool Echo = true;
    Level EchoLevel = Level::Info;
    bool Capturing = false;
    Sink Extra = nullptr;
    std::vector<Line> Lines;
    std::unique_ptr<RotatingFile> File;
    long Dropped = 0; // lines the file could not take since its last good write
};

// The log file keeps this much, and one older file as much again.
constexpr uint64_t LogFileBytes = uint64_t(2) << 20;

// Built on first use, which C++ makes thread-safe, so a static initialiser in another source file
// can already log.
State& S() {
    static State state;
    return state;
}

const char* Prefix(Level level) {
    switch (level) {
    case Level::Warning: return "warning: ";
    case Level::Error: return "error: ";
    default: return "";
    }
}

// One line to the file. A failure (a full disk) is reported once on stderr and the
// next line tries again; once the file takes lines again it says how many were lost.
void WriteToFile(State& s, Level level, std::string_view text) {
    std::string line;
    if (s.Dropped > 0)
        line = "warning: " + std::to_string(s.Dropped) + " log lines could not be written to this file\n";
    line += Prefix(level);
    line += text;
    line += '\n';
    // The notice and the new line go in one append, so the count is cleared only when both were
    // taken. With 3 lines lost, another failure makes it 4 and the next notice says 4.
    Result<void> written = s.File->Append(line);
    if (written) {
        s.Dropped = 0;
        return;
    }
    // The old count is tested, so only the first failure in a row is reported. This goes to stderr
    // even when the echo is off.
    if (s.Dropped++ == 0)
        std::fprintf(stderr, "warning: %s; the log goes on here and retries the file with each line\n",
                     written.GetError().Message.c_str());
}

} // namespace

void Write(Level level, std::string_view text) {
    State& s = S();
    std::lock_guard lock(s.Mutex);
    // A string_view need not end in a null byte, so the length is passed along. The comparison
    // relies on Level being declared from least to most severe.
    if (s.Echo && level >= s.EchoLevel) std::fprintf(stderr, "%s%.*s\n", Prefix(level), int(text.size()), text.data());
    if (s.File) WriteToFile(s, level, text);
    if (s.Extra) s.Extra(level, text);
    if (s.Capturing) s.Lines.push_back({level, std::string(text)});
}

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

void SetFile(const std::filesystem::path& file) {
    State& s = S();
    std::lock_guard lock(s.Mutex);
    // The old file is let go before the new one is made, which matters when both are the same
    // path. The count of lost lines belonged to the old file.
    s.File.reset();
    s.Dropped = 0;
    if (file.empty()) return;
    s.File = std::make_unique<RotatingFile>(file, LogFileBytes);
}

void SetEcho(bool echo) {
    std::lock_guard lock(S().Mutex);
    S().Echo = echo;
}

void SetEchoLevel(Level least) {
    std::lock_guard lock(S().Mutex);
    S().EchoLevel = least;
}

Level EchoLevel() {
    std::lock_guard lock(S().Mutex);
    return S().EchoLevel;
}

void SetSink(Sink sink) {
    std::lock_guard lock(S().Mutex);
    S().Extra = sink;
}

void StartCapture() {
    std::lock_guard lock(S().Mutex);
    S().Capturing = true;
    S().Lines.clear();
}

void StopCapture() {
    std::lock_guard lock(S().Mutex);
    S().Capturing = false;
    // Stopping also discards the lines, so read Captured or CapturedProblems first.
    S().Lines.clear();
}

std::vector<Line> Captured() {
    std::lock_guard lock(S().Mutex);
    return S().Lines;
}

int CapturedProblems() {
    std::lock_guard lock(S().Mutex);
    int n = 0;
    for (const Line& l : S().Lines) n += l.Lvl != Level::Info;
    return n;
}

bool CapturedContains(std::string_view text) {
    std::lock_guard lock(S().Mutex);
    for (const Line& l : S().Lines)
        if (l.Text == text) return true;
    return false;
}

Routing CurrentRouting() {
    State& s = S();
    std::lock_guard lock(s.Mutex);
    return Routing{
        .Echo = s.Echo, .EchoLevel = s.EchoLevel, .Extra = s.Extra, .Capturing = s.Capturing, .Captured = s.Lines};
}

void SetRouting(Routing routing) {
    State& s = S();
    std::lock_guard lock(s.Mutex);
    s.Echo = routing.Echo;
    s.EchoLevel = routing.EchoLevel;
    s.Extra = routing.Extra;
    s.Capturing = routing.Capturing;
    // Replaces whatever was captured since CurrentRouting took its copy; the log file is not part
    // of a Routing and stays as it is.
    s.Lines = std::move(routing.Captured);
}

} // namespace bw::Log
