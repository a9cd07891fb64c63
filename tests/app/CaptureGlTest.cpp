// GIF capture in the real game loop: frames are read back a couple of frames
// after they are drawn, and each of the recorder's slots is read once, not once
// for every frame drawn while an earlier read is still on its way.
#include <gtest/gtest.h>

#include "app/WindowedGame.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/gif/GifRecorder.h"

namespace bw::app {
namespace {

TEST(CaptureGl, EachSlotOfTheCaptureRateIsReadOnce) {
    WindowedGame game({108, 192}); // small, so that frames come several to a slot
    if (!game.Problem().empty()) GTEST_SKIP() << game.Problem();
    game.E().LoadScene("main", LoadMode::Single);
    ASSERT_FALSE(game.Shoot().Empty());
    auto* recorder = game.E().Find<GifRecorder>();
    auto* render = game.E().GetSystem<RenderSystem>();
    ASSERT_TRUE(recorder && render);
    recorder->StartRecording();
    const int before = render->CapturedFrames();
    const double start = game.E().GetTime().RealClock;
    int frames = 0;
    // Unpaced: several frames a slot, so frames still in flight meet a slot that is due.
    while (game.E().GetTime().RealClock - start < 2.0 && frames < 2000) {
        game.E().GetTime().TargetFrameRate = 1000;
        game.Frame();
        ++frames;
    }
    const double seconds = game.E().GetTime().RealClock - start;
    const int captured = render->CapturedFrames() - before;
    const double expected = seconds * recorder->Def().Fps;
    if (double(frames) < 2.0 * expected)
        GTEST_SKIP() << "frames too slow on this machine to tell (" << frames << " in " << seconds << " s)";
    EXPECT_LE(double(captured), expected + 2.0) << frames << " frames in " << seconds << " s";
    EXPECT_GE(double(captured), expected * 0.75 - 1.0) << frames << " frames in " << seconds << " s";
}

} // namespace
} // namespace bw::app
