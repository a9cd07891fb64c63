// StartupTrace: where the time from launch to the menu goes. Switched on, each
// phase of the start prints one line with the milliseconds since the start, then
// each frame until the menu takes taps, with its work (the frame less the pacer's
// wait), the scenes loaded and the loads under way with their progress.
// On the desktop BW_STARTUP_TRACE turns it on, the lines go to stderr and the
// start is the process's exec (as the kernel counts it, to 10 ms); in the browser
// the page's ?trace does, the lines go to the console and the start is the
// navigation (the page's clock). Off, it costs one look at the switch.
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
