/*
 * Turns the wheel each frame and, after each stretch of play, starts a SpeedUp sequence that moves
 * WheelSpeed to a new target in small steps. OnUpdate reads WheelSpeed every frame, so the ramp
 * shows while it runs.
 */
#include "gameplay/WheelHandler.h"

#include <cmath>

#include "gameplay/StartGame.h"
#include "platform/core/Engine.h"
#include "platform/schedule/Scheduler.h"

namespace bladewheel {

void WheelHandler::OnUpdate() {
    if (!WheelStarted) return;
    bw::Engine& e = bw::Engine::Get();
    float dt = e.GetTime().DeltaTime;
    bw::Transform& t = GetTransform();
    bw::Vec3 euler = t.EulerAngles();
    t.SetEulerAngles({euler.x, euler.y, euler.z + WheelSpeed * dt});
    // Outside Play the wheel still turns, but the time to the next speed-up stands still.
    if (StartGame::Mode != GameModeEnum::Play) return;
    _elapsed += dt;
    if (_elapsed > TimeToSpeedUp) {
        _elapsed = 0;
        bw::Scheduler::Of(e).Run(this, bw::Segment::GameTime, SpeedUp());
    }
}

bw::Sequence WheelHandler::SpeedUp() {
    const float s = WheelSpeed;
    // The random number is drawn only for a fast wheel.
    const bool reversal = std::fabs(s) >= 80.0f && bw::Engine::Get().GetRandom().Value() > 0.7f;
    float target = 0, step = 0;
    bool upwards = false; // the ramp runs while WheelSpeed <= target (else >= target)
    if (reversal) {
        if (s < 0) {
            target = -15.0f - s;
            step = 0.95f;
            upwards = true;
        } else {
            // From 100 the target is -85, so a reversal also takes 15 off the speed; 195 steps of
            // 0.95 carry it just past.
            target = 15.0f - s;
            step = -0.95f;
            upwards = false;
        }
    } else {
        if (s < 0) {
            target = s - Interval;
            step = -0.15f;
            upwards = false;
        } else {
            // From 20 with an Interval of 10, 67 steps of 0.15 end near 30.05, just past the
            // target of 30.
            target = s + Interval;
            step = 0.15f;
            upwards = true;
        }
    }
    for (;;) {
        bool go = upwards ? WheelSpeed <= target : WheelSpeed >= target;
        if (!go) co_return;
        WheelSpeed += step;
        co_yield 0.0f;
    }
}

} // namespace bladewheel
