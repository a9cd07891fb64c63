// The slow-motion curve after a failure, on the real-time segment.
#include <gtest/gtest.h>

#include "gameplay/SlowdownEffect.h"
#include "platform/schedule/Scheduler.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

// Runs a SlowdownEffect on a one-object scratch scene and checks the time scale it leaves behind
// frame by frame. Each test calls StartSlowdown first and Curve second, because Curve samples only
// while the scheduler has pending work. The fixed time step is checked too, ending at 0.02.
class Slowdown : public ScratchGameFixture {
protected:
    void SetUp() override {
        ScratchGameFixture::SetUp();
        LoadScratchScene("s", R"({"objects": [{"name": "Wheel", "components": [{"type": "SlowdownEffect"}]}]})");
    }
    // Time scale after each frame until the curve is over.
    std::vector<float> Curve() {
        // Sampled before any Step, so s[0] is what StartSlowdown set synchronously.
        std::vector<float> scales{E().GetTime().TimeScale};
        // The 200-frame cap ends the loop even if the scheduler never empties; s.back() would then
        // miss 1.0.
        for (int i = 0; i < 200 && bw::Scheduler::Of(E()).PendingCount() > 0; ++i) {
            Step();
            scales.push_back(E().GetTime().TimeScale);
        }
        return scales;
    }
};

TEST_F(Slowdown, EightStepsDownAPauseThenBackToExactlyOne) {
    Backend().SetFrameTime(1.0 / 30);
    E().Find("Wheel")->GetComponent<bladewheel::SlowdownEffect>()->StartSlowdown();
    EXPECT_FLOAT_EQ(E().GetTime().FixedDeltaTime, 0.01f);
    std::vector<float> s = Curve();
    // First step at once: 0.9; then 0.8 ... just under 0.2 (eight steps down).
    const float down[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f};
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(s[i], down[i], 1e-5f) << i;
    EXPECT_LT(s[7], 0.2f);
    EXPECT_GT(s[7], 0.19f);
    EXPECT_FLOAT_EQ(s.back(), 1.0f);
    EXPECT_FLOAT_EQ(E().GetTime().FixedDeltaTime, 0.02f);
    int ups = 0;
    // Equal neighbours in the pause add nothing, and the final arrival at exactly 1 is excluded,
    // so 36 counts only rises ending elsewhere.
    for (size_t i = 1; i < s.size(); ++i) ups += s[i] > s[i - 1] && s[i] != 1.0f;
    EXPECT_EQ(ups, 36);
}

TEST_F(Slowdown, AlreadySlowGoesStraightToThePauseAndRecovery) {
    E().GetTime().TimeScale = 0.2f;
    E().Find("Wheel")->GetComponent<bladewheel::SlowdownEffect>()->StartSlowdown();
    EXPECT_FLOAT_EQ(E().GetTime().TimeScale, 0.2f) << "no step down below 0.25";
    std::vector<float> s = Curve();
    EXPECT_FLOAT_EQ(s.back(), 1.0f);
    EXPECT_FLOAT_EQ(E().GetTime().FixedDeltaTime, 0.02f);
}

} // namespace
} // namespace bw::testing
