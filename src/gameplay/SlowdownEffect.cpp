/*
 * Runs two sequences in turn on the real-time segment, so that the time scale they change does not
 * stretch their own timing. Slow starts BackToNormal as its last act.
 */
#include "gameplay/SlowdownEffect.h"

#include "platform/core/Engine.h"
#include "platform/schedule/Scheduler.h"

namespace bladewheel {
namespace {
bw::Engine& E() { return bw::Engine::Get(); }
} // namespace

void SlowdownEffect::StartSlowdown() { bw::Scheduler::Of(E()).Run(this, bw::Segment::RealTime, Slow()); }

bw::Sequence SlowdownEffect::Slow() {
    bw::Time& t = E().GetTime();
    t.FixedDeltaTime = 0.01f;
    while (t.TimeScale >= 0.25f) {
        // From 1, eight steps end near 0.2, the first value below 0.25.
        t.TimeScale = t.TimeScale - 0.1f;
        co_yield 0.0f;
    }
    co_yield bw::Scheduler::Of(E()).Now(bw::Segment::RealTime) + 0.01;
    bw::Scheduler::Of(E()).Run(this, bw::Segment::RealTime, BackToNormal());
}

bw::Sequence SlowdownEffect::BackToNormal() {
    bw::Time& t = E().GetTime();
    while (t.TimeScale <= 1.0f) {
        t.TimeScale = t.TimeScale + 0.0225f;
        co_yield 0.0f;
    }
    // From 0.2 the loop takes 36 steps and stops near 1.01, so the exact value is set here.
    t.TimeScale = 1.0f;
    t.FixedDeltaTime = 0.02f;
}

} // namespace bladewheel
