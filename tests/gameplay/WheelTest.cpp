// The wheel's turn and its speed-up ramps, frame by frame.
#include <gtest/gtest.h>

#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/schedule/Scheduler.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

using bladewheel::GameModeEnum;
using bladewheel::StartGame;
using bladewheel::WheelHandler;

class Wheel : public ScratchGameFixture {
protected:
    void SetUp() override {
        ScratchGameFixture::SetUp();
        LoadScratchScene("w", R"({"objects": [{"name": "Wheel", "components": [{"type": "WheelHandler"}]}]})");
        wheel = E().Find("Wheel")->GetComponent<WheelHandler>();
    }
    void TearDown() override {
        StartGame::Mode = GameModeEnum::Menu;
        ScratchGameFixture::TearDown();
    }
    // Runs one speed-up from speed s and returns (steps taken, final speed).
    std::pair<int, float> Ramp(float s) {
        wheel->WheelSpeed = s;
        float before = s;
        int steps = 0;
        bw::Scheduler::Of(E()).Run(wheel, Segment::GameTime, wheel->SpeedUp());
        while (wheel->WheelSpeed != before && steps < 1000) {
            ++steps;
            before = wheel->WheelSpeed;
            Step();
        }
        return {steps, wheel->WheelSpeed};
    }
    WheelHandler* wheel = nullptr;
};

TEST_F(Wheel, DoesNotTurnUntilStartedWhateverTheMode) {
    StartGame::Mode = GameModeEnum::Play;
    Step(30);
    EXPECT_FLOAT_EQ(wheel->Elapsed(), 0.0f);
    EXPECT_NEAR(E().Find("Wheel")->GetTransform().EulerAngles().z, 0.0f, 1e-4f);
    wheel->WheelSpeed = 60;
    wheel->StartWheel();
    Step(30);
    EXPECT_NEAR(E().Find("Wheel")->GetTransform().EulerAngles().z, 30.0f, 0.05f);
}

TEST_F(Wheel, NormalSpeedUpAtTheDefaultsEndsJustPastTheTarget) {
    auto [steps, speed] = Ramp(1.0f);
    EXPECT_EQ(steps, 67);
    EXPECT_NEAR(speed, 11.05f, 0.01f);
    auto [downSteps, down] = Ramp(-1.0f);
    EXPECT_EQ(downSteps, 67);
    EXPECT_NEAR(down, -11.05f, 0.01f);
}

TEST_F(Wheel, FastWheelReversalRampsThroughStandstill) {
    // A reversal from S ramps towards -15 - S (S < 0) or 15 - S (S >= 0) by 0.95 a
    // frame; a normal speed-up goes Interval further by 0.15 a frame.
    struct Case {
        float From;
        int ReversalSteps;
        float Reversed, Normal;
    };
    for (Case c : {Case{80.0f, 153, -65.35f, 90.05f}, Case{-80.0f, 153, 65.35f, -90.05f},
                   Case{-100.0f, 195, 85.25f, -110.05f}}) {
        SCOPED_TRACE("from " + std::to_string(c.From));
        // Draw until a reversal happens (30 % per speed-up from a fast wheel).
        bool reversed = false;
        for (int attempt = 0; attempt < 50 && !reversed; ++attempt) {
            auto [steps, speed] = Ramp(c.From);
            reversed = (speed < 0) != (c.From < 0);
            if (reversed) {
                EXPECT_EQ(steps, c.ReversalSteps);
                EXPECT_NEAR(speed, c.Reversed, 0.05f);
            } else {
                EXPECT_NEAR(speed, c.Normal, 0.02f)
                    << "a speed-up that does not reverse raises the magnitude by Interval";
            }
        }
        EXPECT_TRUE(reversed) << "no reversal in 50 speed-ups";
    }
}

TEST_F(Wheel, BelowEightyNoReversalIsEverDrawn) {
    Random before = E().GetRandom();
    auto [steps, speed] = Ramp(79.9f);
    EXPECT_GT(speed, 79.9f);
    EXPECT_EQ(E().GetRandom().Next(), before.Next()) << "no random number was drawn";
}

TEST_F(Wheel, TimerTriggersOnlyStrictlyPastTheIntervalAndRestartsFromZero) {
    wheel->TimeToSpeedUp = 0.125f;
    wheel->WheelSpeed = 0.0f;
    wheel->StartWheel();
    StartGame::Mode = GameModeEnum::Play;
    Backend().SetFrameTime(0.0625); // exact in binary, so the sum hits the interval exactly
    Step(2);
    EXPECT_EQ(wheel->Elapsed(), 0.125f) << "reaching the interval exactly does not trigger";
    EXPECT_FLOAT_EQ(wheel->WheelSpeed, 0.0f);
    Step(1); // 0.1875 > 0.125: speed-up starts, its first step at once; 0 counts as positive
    EXPECT_FLOAT_EQ(wheel->Elapsed(), 0.0f);
    EXPECT_FLOAT_EQ(wheel->WheelSpeed, 0.15f);
    StartGame::Mode = GameModeEnum::Menu;
    Step(4);
    EXPECT_FLOAT_EQ(wheel->Elapsed(), 0.0f) << "the timer runs only in Play";
}

} // namespace
} // namespace bw::testing
