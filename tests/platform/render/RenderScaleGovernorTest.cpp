// The render scale governor: a pinned scale stays as pinned; governed, a window of
// mostly slow frames steps it down (never below the lowest), a spell of frames
// that keep the period steps it back up (never above the highest), a lone late
// frame spoils nothing, and a step up that proves too slow doubles the wait
// before the next one, up to its limit.
#include <gtest/gtest.h>

#include "platform/render/RenderScaleGovernor.h"

namespace bw::testing {
namespace {

constexpr double Period = 1.0 / 60.0;
constexpr double Slow = 2.0 * Period; // a frame that missed the display's next frame
// (A wait that ends inside a window, so frame lengths summed in floats do not land on its edge.)
constexpr RenderScaleDef Governed{.Pinned = 0.0f, .UpAfter = 1.75};

// Feeds count frames of the given length each.
void Feed(RenderScaleGovernor& g, int count, double seconds) {
    for (int i = 0; i < count; ++i) g.OnFrame(seconds, Period);
}

TEST(RenderScaleGovernorTest, APinnedScaleIsClampedAndKeptWhateverTheFrames) {
    struct Case {
        float Pin;
        float Want;
    };
    for (const Case c : {Case{0.5f, 0.5f}, Case{0.1f, RenderScaleGovernor::MinScale}, Case{3.0f, 1.0f}}) {
        SCOPED_TRACE(c.Pin);
        RenderScaleGovernor g(Governed);
        g.Pin(c.Pin);
        EXPECT_TRUE(g.Pinned());
        Feed(g, 300, Slow);
        EXPECT_EQ(g.Scale(), c.Want);
    }
    RenderScaleGovernor byDefault;
    EXPECT_TRUE(byDefault.Pinned()) << "the scene is drawn at full size unless asked otherwise";
    Feed(byDefault, 300, Slow);
    EXPECT_EQ(byDefault.Scale(), 1.0f);
}

TEST(RenderScaleGovernorTest, SlowWindowsStepDownToTheLowestAndNoFurther) {
    RenderScaleGovernor g(Governed);
    EXPECT_FALSE(g.Pinned());
    EXPECT_EQ(g.Scale(), 1.0f);
    Feed(g, Governed.Window - 1, Slow);
    EXPECT_EQ(g.Scale(), 1.0f) << "judged only once a window is full";
    Feed(g, 1, Slow);
    EXPECT_EQ(g.Scale(), 1.0f - Governed.Step);
    Feed(g, Governed.Window * 20, Slow);
    EXPECT_EQ(g.Scale(), Governed.Min);
}

TEST(RenderScaleGovernorTest, HowManySlowFramesAWindowTakesToStepDown) {
    struct Case {
        const char* Name;
        int SlowFrames; // of a window, the rest on time
        bool StepsDown;
    };
    const int half = int(Governed.SlowShare * float(Governed.Window));
    const Case cases[] = {
        {"one late frame", 1, false},
        {"just under the share", half - 1, false},
        {"the share", half, true},
        {"all", Governed.Window, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RenderScaleGovernor g(Governed);
        Feed(g, c.SlowFrames, Slow);
        Feed(g, Governed.Window - c.SlowFrames, Period);
        EXPECT_EQ(g.Scale() < 1.0f, c.StepsDown);
    }
}

// Windows of frames on time, the first one starting with late frames, fed until the
// scale steps up (at most a thousand).
int WindowsUntilUp(RenderScaleGovernor& g, int lateInFirst = 0) {
    const float from = g.Scale();
    for (int w = 1; w <= 1000; ++w) {
        const int late = w == 1 ? lateInFirst : 0;
        Feed(g, late, Slow);
        Feed(g, Governed.Window - late, Period);
        if (g.Scale() != from) return w;
    }
    return -1;
}

TEST(RenderScaleGovernorTest, FramesOnTimeStepBackUpAfterTheWaitAndNoHigherThanTheHighest) {
    RenderScaleGovernor g(Governed);
    Feed(g, Governed.Window * 3, Slow);
    ASSERT_EQ(g.Scale(), 1.0f - 3 * Governed.Step);
    const double window = Period * Governed.Window;
    const int plain = WindowsUntilUp(g);
    EXPECT_GE(plain * window, Governed.UpAfter - 1e-9) << "not before the wait is over";
    EXPECT_LE(plain * window, Governed.UpAfter + window + 1e-9);
    EXPECT_EQ(g.Scale(), 1.0f - 2 * Governed.Step) << "one step at a time";
    EXPECT_EQ(WindowsUntilUp(g, 1), plain) << "a window with one late frame still counts";
    EXPECT_EQ(WindowsUntilUp(g, 2), plain + 1) << "two late frames start the wait again";
    EXPECT_EQ(g.Scale(), 1.0f);
    Feed(g, Governed.Window * 100, Period);
    EXPECT_EQ(g.Scale(), 1.0f);
}

TEST(RenderScaleGovernorTest, AStepUpThatProvesTooSlowDoublesTheWaitUpToItsLimit) {
    RenderScaleGovernor g(Governed);
    Feed(g, Governed.Window, Slow);
    double wait = g.UpWait();
    EXPECT_EQ(wait, Governed.UpAfter) << "stepping down from the start is no failed step up";
    for (int tries = 0; tries < 10; ++tries) {
        const float low = g.Scale();
        while (g.Scale() == low) Feed(g, Governed.Window, Period);
        ASSERT_GT(g.Scale(), low);
        Feed(g, Governed.Window, Slow); // too slow up there, at once
        ASSERT_EQ(g.Scale(), low);
        EXPECT_EQ(g.UpWait(), std::min(wait * 2, Governed.MaxUpAfter));
        wait = g.UpWait();
    }
    EXPECT_EQ(wait, Governed.MaxUpAfter);
    g.Pin(0.0f);
    EXPECT_EQ(g.Scale(), 1.0f) << "handed back to the governor, it starts from the top";
    EXPECT_EQ(g.UpWait(), Governed.UpAfter);
}

TEST(RenderScaleGovernorTest, TheFramePeriodAimedAtSetsWhatIsSlow) {
    // At 20 frames a second (the menu) a 40 ms frame is on time; at 60 it is slow.
    RenderScaleGovernor menu(Governed), run(Governed);
    for (int i = 0; i < Governed.Window; ++i) {
        menu.OnFrame(0.040, 1.0 / 20);
        run.OnFrame(0.040, 1.0 / 60);
    }
    EXPECT_EQ(menu.Scale(), 1.0f);
    EXPECT_LT(run.Scale(), 1.0f);
}

} // namespace
} // namespace bw::testing
