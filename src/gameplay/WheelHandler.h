// WheelHandler (on "Wheel"): turns the wheel about the world Z axis and, in a
// live run, speeds it up every TimeToSpeedUp seconds, sometimes reversing it
// once it is fast. The ramps are step sequences counted in frames.
#pragma once

#include "platform/core/Component.h"
#include "platform/schedule/Sequence.h"

namespace bladewheel {

class WheelHandler : public bw::Component {
public:
    float WheelSpeed = 1;     // degrees per second of game time, sign = direction
    float Interval = 10;      // magnitude added by a normal speed-up
    float TimeToSpeedUp = 10; // seconds of game time in Play between speed-ups
    bool WheelStarted = false;

    void StartWheel() { WheelStarted = true; }
    void StopWheel() { WheelStarted = false; }
    void OnUpdate() override;

    float Elapsed() const { return _elapsed; }
    // The speed-up ramp (public for tests that drive it step by step).
    bw::Sequence SpeedUp();

private:
    float _elapsed = 0;
};

} // namespace bladewheel
