#include "app/StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace bw::app {
namespace {

#ifdef __EMSCRIPTEN__
// The page's ?trace (or ?trace=1; ?trace=0 is off).
bool Switched() {
    // clang-format off
    return EM_ASM_INT({
        const v = new URLSearchParams(location.search).get("trace");
        return v !== null && v !== "0" ? 1 : 0;
    }) != 0;
    // clang-format on
}

// The page's clock counts from the navigation: the trace's start is already there.
double ProcessAgeMs() { return emscripten_get_now(); }

void Print(const std::string& line) { emscripten_log(EM_LOG_CONSOLE, "%s", line.c_str()); }
#else
bool Switched() {
    const char* v = std::getenv("BW_STARTUP_TRACE");
    return v && *v && std::string_view(v) != "0";
}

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

void Print(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }
#endif

} // namespace

StartupTrace::StartupTrace() : _made(std::chrono::steady_clock::now()) {
    _on = Switched();
    if (_on) _execToHereMs = ProcessAgeMs();
}

double StartupTrace::SinceExecMs() const {
    return _execToHereMs + std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _made).count();
}

void StartupTrace::Mark(std::string_view phase) {
    if (!_on) return;
    char head[32];
    std::snprintf(head, sizeof head, "startup: %7.1f ms  ", SinceExecMs());
    Print(head + std::string(phase));
}

void StartupTrace::AfterFrame(const Engine& engine, std::chrono::steady_clock::time_point start, double waitSeconds) {
    if (!_on) return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::string scenes;
    for (int i = 0; i < engine.SceneCount(); ++i) scenes += " " + engine.GetSceneAt(i)->Name();
    std::string loads;
    for (const AsyncOperation& op : engine.PendingLoads()) {
        char part[96];
        std::snprintf(part, sizeof part, " %s %.0f%%%s", op.SceneName.c_str(), op.Progress * 100.0,
                      op.IsReady && !op.AllowSceneActivation ? " held" : "");
        loads += part;
    }
    char line[160];
    std::snprintf(line, sizeof line,
                  "startup: %7.1f ms  frame %d worked %.1f ms (waited %.1f; game clock %.3f s); scenes", SinceExecMs(),
                  _frame, ms - waitSeconds * 1000.0, waitSeconds * 1000.0, engine.GetTime().GameClock);
    Print(line + scenes + (loads.empty() ? std::string() : "; loading" + loads));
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
