#include "app/StartupTrace.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace bw::app {
namespace {

// Milliseconds from the process's start (field 22 of /proc/self/stat, in clock
// ticks since boot) to now; -1 where that cannot be read.
double ProcessAgeMs() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The command name (field 2) may hold spaces: count the fields after its ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long start = 0;
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22) start = std::strtoull(field.c_str(), nullptr, 10);
    timespec now{};
    const long ticks = sysconf(_SC_CLK_TCK);
    if (start == 0 || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    return (double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - double(start) / double(ticks)) * 1000.0;
}

} // namespace

StartupTrace::StartupTrace() : _made(std::chrono::steady_clock::now()) {
    const char* v = std::getenv("BW_STARTUP_TRACE");
    _on = v && *v && std::string_view(v) != "0";
    if (_on) _execToHereMs = ProcessAgeMs();
}

double StartupTrace::SinceExecMs() const {
    return _execToHereMs + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _made).count();
}

void StartupTrace::Mark(std::string_view phase) {
    if (!_on) return;
    std::fprintf(stderr, "startup: %7.1f ms  %.*s\n", SinceExecMs(), int(phase.size()), phase.data());
}

void StartupTrace::AfterFrame(const Engine& engine, std::chrono::steady_clock::time_point start, double waitSeconds) {
    if (!_on) return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::string scenes;
    for (int i = 0; i < engine.SceneCount(); ++i) scenes += " " + engine.GetSceneAt(i)->Name();
    std::fprintf(stderr, "startup: %7.1f ms  frame %d worked %.1f ms (waited %.1f); scenes%s\n", SinceExecMs(), _frame,
                 ms - waitSeconds * 1000.0, waitSeconds * 1000.0, scenes.c_str());
    ++_frame;
    // The menu's components start in the frame after it loads: from then on it takes taps.
    if (_menuLoaded) {
        Mark("the menu takes taps");
        _on = false;
    } else if (engine.IsSceneLoaded("menu") && !engine.IsSceneLoaded("splash")) {
        _menuLoaded = true;
    }
}

} // namespace bw::app
