// The splash on the real content: it loads "main" while it plays and hands
// over after 2.5 s, or as soon as main is ready once the player taps (a tap
// made while main is still loading counts too).
#include <gtest/gtest.h>

#include "support/GameFixture.h"

namespace bw::testing {
namespace {

class SplashHandover : public GameFixture {
protected:
    // Frames from the splash's start until main has replaced it, tapping at frame tapAt (-1: never).
    int FramesToMain(int tapAt) {
        Game();
        E().LoadScene("splash", LoadMode::Single);
        Step(); // the splash loads
        for (int frame = 0; frame < 400; ++frame) {
            if (frame == tapAt) Tap();
            Step();
            if (E().IsSceneLoaded("main")) {
                EXPECT_FALSE(E().IsSceneLoaded("splash"));
                return frame;
            }
        }
        return -1;
    }
};

TEST_F(SplashHandover, WithoutATapMainArrivesAfterTwoAndAHalfSeconds) {
    const int frames = FramesToMain(-1);
    EXPECT_GE(frames, 145) << "2.5 s at 60 frames a second";
    EXPECT_LE(frames, 155);
}

TEST_F(SplashHandover, ATapMovesOnAsSoonAsMainIsReady) {
    const int frames = FramesToMain(10);
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 15) << "the tap skips the rest of the splash";
}

TEST_F(SplashHandover, ATapOnTheVeryFirstFrameStillCounts) {
    const int frames = FramesToMain(0);
    EXPECT_GE(frames, 0);
    EXPECT_LE(frames, 5);
}

} // namespace
} // namespace bw::testing
