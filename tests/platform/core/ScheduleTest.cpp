// Delayed calls and step sequences, frame by frame at a fixed dt.
#include <gtest/gtest.h>

#include "Probe.h"
#include "platform/schedule/Scheduler.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// Checks when the scheduler runs delayed calls and coroutine sequences, by counting the frames
// that pass before captured flags and counters change. The fixture writes a scene with one Probe,
// the owner that scheduled work is tied to; a null owner is used where no object matters. Each
// test loads that scene, schedules its work, then advances the engine in frames of 1/60 s. Locals
// are shared by reference with the scheduled work, so they must outlive it.
class Schedule : public ProbeFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        WriteAsset("scenes/s.json", R"({"objects": [{"name": "Owner", "components": [{"type": "Probe"}]}]})");
    }
    Probe* Owner() { return E().Find("Owner")->GetComponent<Probe>(); }
    // Frames until fn has run (at most limit).
    int FramesUntil(const bool& flag, int limit = 1000) {
        int n = 0;
        // flag is a reference, so a call that sets the variable inside Step() ends the loop. A
        // flag that never turns true returns limit.
        while (!flag && n < limit) {
            Step();
            ++n;
        }
        return n;
    }
};

TEST_F(Schedule, LowerTimeScaleStretchesGameTimeDelaysButNotRealTimeOnes) {
    Load("s");
    bool game = false, real = false;
    // Half a second of real time is 30 frames. At half scale game time gains 1/120 s a frame, so
    // the same delay takes 60.
    E().GetTime().TimeScale = 0.5f;
    bw::Scheduler::Of(E()).After(Owner(), 0.5f, Segment::GameTime, [&] { game = true; });
    bw::Scheduler::Of(E()).After(Owner(), 0.5f, Segment::RealTime, [&] { real = true; });
    int realFrames = FramesUntil(real);
    EXPECT_EQ(realFrames, 30);
    EXPECT_FALSE(game);
    EXPECT_EQ(realFrames + FramesUntil(game), 60);
}

Sequence CountSteps(int& steps, int total) {
    for (int i = 0; i < total; ++i) {
        ++steps;
        co_yield 0.01f; // a time already past: next frame
    }
}

TEST_F(Schedule, SequenceFirstStepRunsAtOnceThenOneStepPerFrame) {
    Load("s");
    int steps = 0;
    bw::Scheduler::Of(E()).Run(Owner(), Segment::GameTime, CountSteps(steps, 5));
    EXPECT_EQ(steps, 1) << "the first step runs inside the starting call";
    Step();
    EXPECT_EQ(steps, 2) << "not twice in the frame it was started";
    Step(10);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(bw::Scheduler::Of(E()).PendingCount(), 0u);
}

Sequence WaitReal(Scheduler& s, int& steps) {
    ++steps;
    // The yielded value is an absolute time, not a delay. 0.25 s is 15 real frames, between the
    // checks after 14 and 16; scaled time would need 150.
    co_yield s.Now(Segment::RealTime) + 0.25;
    ++steps;
}

TEST_F(Schedule, SequenceWaitsUntilTheTimeItHandsBack) {
    Load("s");
    int steps = 0;
    E().GetTime().TimeScale = 0.1f;
    bw::Scheduler::Of(E()).Run(Owner(), Segment::RealTime, WaitReal(bw::Scheduler::Of(E()), steps));
    Step(14);
    EXPECT_EQ(steps, 1);
    Step(2);
    EXPECT_EQ(steps, 2);
}

TEST_F(Schedule, DestroyedOwnerDropsItsCallsAndSequences) {
    Load("s");
    int steps = 0;
    bool called = false;
    bw::Scheduler::Of(E()).Run(Owner(), Segment::GameTime, CountSteps(steps, 100));
    bw::Scheduler::Of(E()).After(Owner(), 0.1f, Segment::GameTime, [&] { called = true; });
    Step(2);
    // Only two frames have passed, so the 0.1 s call, due after about six, is still pending when
    // its owner goes.
    E().DestroyImmediate(E().Find("Owner"));
    int before = steps;
    Step(20);
    EXPECT_EQ(steps, before);
    EXPECT_FALSE(called);
    EXPECT_EQ(bw::Scheduler::Of(E()).PendingCount(), 0u);
}

TEST_F(Schedule, ACallAddedByACallWaitsForALaterFrame) {
    Load("s");
    int order = 0, first = 0, second = 0;
    bw::Scheduler::Of(E()).After(nullptr, 0, Segment::GameTime, [&] {
        first = ++order;
        bw::Scheduler::Of(E()).After(nullptr, 0, Segment::GameTime, [&] { second = ++order; });
    });
    Step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    Step();
    EXPECT_EQ(second, 2);
}

} // namespace
} // namespace bw::testing
