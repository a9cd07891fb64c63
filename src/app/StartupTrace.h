// StartupTrace: where the time from launch to the menu goes. With
// BW_STARTUP_TRACE set, each phase of the start prints one line to stderr with
// the milliseconds since the process began (its exec, as the kernel counts it,
// to 10 ms), then each frame until the menu takes taps, with its work (the
// frame less the pacer's wait) and the scenes loaded. Without the variable it
// costs one getenv. Desktop only.
#pragma once

#include <chrono>
#include <string_view>

namespace bw {
class Engine;
}

namespace bw::app {

class StartupTrace {
public:
    StartupTrace();
    bool On() const { return _on; }
    // One phase done: "window", "engine", ...
    void Mark(std::string_view phase);
    // After a frame that began at start and waited waitSeconds for its rate; stops
    // once the menu is up without the splash.
    void AfterFrame(const Engine& engine, std::chrono::steady_clock::time_point start, double waitSeconds);

private:
    double SinceExecMs() const;

    bool _on = false;
    int _frame = 0;
    bool _menuLoaded = false;
    double _execToHereMs = 0; // exec to this object's making
    std::chrono::steady_clock::time_point _made;
};

} // namespace bw::app
