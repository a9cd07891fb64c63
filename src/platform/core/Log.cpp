#include "platform/core/Log.h"

#include <cstdio>
#include <fstream>
#include <mutex>

namespace bw::Log {
namespace {

struct State {
    std::mutex Mutex;
    bool Echo = true;
    Level EchoLevel = Level::Info;
    bool Capturing = false;
    Sink Extra = nullptr;
    std::vector<Line> Lines;
    std::ofstream File;
};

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

} // namespace

void Write(Level level, std::string_view text) {
    State& s = S();
    std::lock_guard lock(s.Mutex);
    if (s.Echo && level >= s.EchoLevel) std::fprintf(stderr, "%s%.*s\n", Prefix(level), int(text.size()), text.data());
    if (s.File.is_open()) {
        s.File << Prefix(level) << text << '\n';
        s.File.flush();
    }
    if (s.Extra) s.Extra(level, text);
    if (s.Capturing) s.Lines.push_back({level, std::string(text)});
}

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

void SetFile(const std::filesystem::path& file) {
    State& s = S();
    std::lock_guard lock(s.Mutex);
    if (s.File.is_open()) s.File.close();
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    s.File.open(file, std::ios::app);
    if (!s.File.is_open() && s.Echo) std::fprintf(stderr, "warning: cannot open log file %s\n", file.c_str());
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

} // namespace bw::Log
