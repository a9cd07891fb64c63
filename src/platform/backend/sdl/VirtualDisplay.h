// VirtualDisplay: a private X server (Xvfb) for windowed tests, benchmarks and
// screenshots on machines without a display. Start() launches Xvfb on a free
// display number, points DISPLAY at it and asks Mesa for its software
// renderer; the server stops with the object.
#pragma once

#include <string>

#include "platform/core/Result.h"

namespace bw {

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts Xvfb (screen width x height x 24) and sets DISPLAY; Unavailable when it cannot.
    Result<void> Start(int width = 1280, int height = 1280);
    void Stop();
    bool Running() const { return _pid > 0; }
    const std::string& Display() const { return _display; }

private:
    int _pid = 0;
    std::string _display;
};

} // namespace bw
