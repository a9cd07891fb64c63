// Touches and keys as the frame sees them.
#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace bw {
namespace {

TEST(InputModel, AQuickTapShowsBeganThenEndedAndCountsMultiTaps) {
    Input in;
    double t = 0;
    for (int tap = 1; tap <= 3; ++tap) {
        in.PushTouchDown(0, {100, 100});
        // Down and up arrive before one BeginFrame, and still Began and Ended take a frame each.
        // The taps start 0.15 s apart, close enough to be counted together.
        in.PushTouchUp(0, {100, 100});
        in.BeginFrame(t += 0.05);
        ASSERT_EQ(in.TouchCount(), 1);
        EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Began);
        EXPECT_EQ(in.GetTouch(0).TapCount, tap);
        in.BeginFrame(t += 0.05);
        EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Ended);
        in.BeginFrame(t += 0.05);
        EXPECT_EQ(in.TouchCount(), 0);
    }
    in.PushTouchDown(0, {100, 100});
    in.BeginFrame(t += 1.0);
    EXPECT_EQ(in.GetTouch(0).TapCount, 1) << "a tap long after the last starts a new count";
    in.BeginFrame(t += 0.05);
    // This touch was never released, so it stays without moving.
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Stationary);
}

TEST(InputModel, KeysPressedAndReleasedBetweenFramesAreHeldForOneFrame) {
    Input in;
    in.PushKey(Key::Escape, true);
    // Without the one-frame hold, a quick press would be over before a frame could see it.
    in.PushKey(Key::Escape, false);
    in.BeginFrame(0.1);
    EXPECT_TRUE(in.GetKey(Key::Escape));
    EXPECT_TRUE(in.GetKeyDown(Key::Escape));
    in.BeginFrame(0.2);
    EXPECT_FALSE(in.GetKey(Key::Escape));
}

TEST(InputModel, ReleaseAllCancelsTouchesAndKeys) {
    Input in;
    in.PushTouchDown(3, {1, 1});
    in.PushKey(Key::Space, true);
    in.BeginFrame(0.1);
    in.ReleaseAll();
    in.BeginFrame(0.2);
    // The index 0 is a place in the frame's list, not the finger's id, which is 3 here. The cancel
    // shows in the frame after ReleaseAll.
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Canceled);
    EXPECT_FALSE(in.GetKey(Key::Space));
}

} // namespace
} // namespace bw
