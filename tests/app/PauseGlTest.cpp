// A paused frame in a real window: the game's frame is dimmed and "Paused"
// stands in white in the middle; with focus back the overlay is gone.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/PauseOverlay.h"
#include "app/PauseTesting.h"
#include "app/WindowedGame.h"
#include "platform/render/RenderSystem.h"

namespace bw::app {
namespace {

// Takes three pictures of one running game, before, during and after a loss of focus, and compares
// their brightness. The overlay's own vertices tell where the text lies, so its pixels are counted
// for white while the others are summed for dimming. The same text box is used again on the last
// picture, which keeps the sums comparable.
TEST(PauseGl, APausedFrameIsDimmedWithTheLabelInTheMiddle) {
    // Stands outside the inner block so that it captures from before the window opens and outlives
    // the game.
    bw::testing::LogCapture log;
    {
        WindowedGame game;
        if (!game.Problem().empty()) GTEST_SKIP() << game.Problem();
        Engine& engine = game.E();
        PauseOverlay& overlay = *engine.GetSystem<PauseOverlay>();
        engine.LoadScene("main", LoadMode::Single);
        for (int i = 0; i < 40; ++i) engine.Frame();

        const Picture live = game.Shoot();
        game.WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        const Picture paused = game.Shoot();
        EXPECT_TRUE(overlay.Shown());
        ASSERT_FALSE(live.Rgba.empty());
        ASSERT_EQ(paused.Width, live.Width);
        ASSERT_EQ(paused.Height, live.Height);

        // Where the label's glyphs lie (pixels, y up).
        ASSERT_EQ(engine.ScreenSize(), IVec2(paused.Width, paused.Height));
        const OverlayDrawing drawn = DrawnOverlay(engine, overlay);
        // The first four vertices are the veil's quad; more than four means that text was drawn as
        // well.
        ASSERT_GT(drawn.Vertices.size(), 4u);
        Vec2 lo(1e9f), hi(-1e9f);
        for (size_t i = 4; i < drawn.Vertices.size(); ++i) {
            lo = glm::min(lo, drawn.Vertices[i].Position);
            hi = glm::max(hi, drawn.Vertices[i].Position);
        }
        auto inLabel = [&](int x, int y) {
            // Picture rows count from the top and vertices from the bottom: in a picture 960 high,
            // row 0 becomes y 959.
            float gy = float(paused.Height - 1 - y);
            return x >= lo.x && x <= hi.x && gy >= lo.y && gy <= hi.y;
        };
        int white = 0, brightOutside = 0;
        int64_t liveSum = 0, pausedSum = 0, outside = 0;
        for (int y = 0; y < paused.Height; ++y)
            for (int x = 0; x < paused.Width; ++x) {
                if (inLabel(x, y)) {
                    white += paused.Luma(x, y) > 235;
                    continue;
                }
                ++outside;
                liveSum += live.Luma(x, y);
                pausedSum += paused.Luma(x, y);
                brightOutside += paused.Luma(x, y) > 235;
            }
        EXPECT_GT(white, 40) << "no white label in the middle";
        // Allows fewer than one bright pixel in a thousand: with 500000 pixels outside the text,
        // 499 pass and 500 fail.
        EXPECT_LT(brightOutside, outside / 1000) << "the veil does not cover the frame";
        // Both sums cover the same pixels, so this compares mean brightness: a live mean of 100
        // must fall below 80.
        EXPECT_LT(double(pausedSum), double(liveSum) * 0.8) << "the frame is not dimmed";

        game.WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        // The overlay goes away in the first frame that runs after focus returns, so one is run
        // before the picture is taken.
        engine.Frame();
        const Picture back = game.Shoot();
        EXPECT_FALSE(overlay.Shown());
        int64_t backSum = 0;
        for (int y = 0; y < back.Height; ++y)
            for (int x = 0; x < back.Width; ++x)
                if (!inLabel(x, y)) backSum += back.Luma(x, y);
        EXPECT_GT(double(backSum), double(pausedSum) * 1.1) << "the veil stayed after focus came back";
        for (const Log::Line& line : Log::Captured()) EXPECT_EQ(line.Lvl, Log::Level::Info) << line.Text;
    }
}

} // namespace
} // namespace bw::app
