// A paused frame in a real window: the game's frame is dimmed and "Paused"
// stands in white in the middle; with focus back the overlay is gone.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>

#include <cstdlib>

#include "app/GameInstall.h"
#include "app/PauseOverlay.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/GlTestSupport.h" // tests/platform/render

namespace bw::app {
namespace {

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba; // rows top-down
    int Luma(int x, int y) const {
        const uint8_t* p = &Rgba[(size_t(y) * size_t(Width) + size_t(x)) * 4];
        return (p[0] * 2 + p[1] * 5 + p[2]) / 8;
    }
};

Picture Shoot(Engine& engine, const std::filesystem::path& file) {
    engine.GetSystem<RenderSystem>()->RequestScreenshot(file);
    engine.Frame();
    Picture pic;
    int n = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &pic.Width, &pic.Height, &n, 4);
    if (!data) return pic;
    pic.Rgba.assign(data, data + size_t(pic.Width) * size_t(pic.Height) * 4);
    stbi_image_free(data);
    return pic;
}

void Focus(SdlBackend& window, Engine& engine, bool focused) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = SDL_GetWindowID(window.Window());
    window.HandleEvent(e, engine);
}

TEST(PauseGl, APausedFrameIsDimmedWithTheLabelInTheMiddle) {
    if (const std::string& problem = bw::testing::EnsureDisplay(); !problem.empty())
        GTEST_SKIP() << "no display for windowed tests: " << problem;
    setenv("SDL_AUDIODRIVER", "dummy", 0); // no sound card on test machines
    Log::SetEcho(std::getenv("BW_TEST_ECHO") != nullptr);
    Log::StartCapture();
    ResetGameStatics();
    RegisterAllTypes();
    bw::testing::TempDir data;
    {
        auto created = SdlBackend::Create({.Width = 270, .Height = 480, .Hidden = true});
        if (!created) GTEST_SKIP() << "no OpenGL 3.3 window: " << created.GetError().Message;
        SdlBackend& window = *created.Value();
        Engine engine(EngineDef{.AssetsRoot = bw::testing::BuildAssets(), .DataDir = data.Path(), .Seed = 1},
                      std::move(created.Value()));
        ASSERT_TRUE(InstallGame(engine, GameInstallDef{.DataDir = data.Path(), .StateDir = data.Path(),
                                                       .PicturesDir = data.Path(), .Window = true,
                                                       .AutoPlayerName = "Tester"})
                        .Ok());
        auto& overlay = engine.AddSystem(std::make_unique<PauseOverlay>(engine.GetSystem<RenderSystem>()));
        engine.LoadScene("main", LoadMode::Single);
        for (int i = 0; i < 40; ++i) engine.Frame();

        const Picture live = Shoot(engine, data.Path() / "live.png");
        Focus(window, engine, false);
        const Picture paused = Shoot(engine, data.Path() / "paused.png");
        EXPECT_TRUE(overlay.Shown());
        ASSERT_FALSE(live.Rgba.empty());
        ASSERT_EQ(paused.Width, live.Width);
        ASSERT_EQ(paused.Height, live.Height);

        // Where the label's glyphs lie (the mesh is in pixels, y up).
        const UiMesh& mesh = overlay.BuildMesh(engine, {paused.Width, paused.Height});
        ASSERT_GT(mesh.Vertices().size(), 4u);
        Vec2 lo(1e9f), hi(-1e9f);
        for (size_t i = 4; i < mesh.Vertices().size(); ++i) {
            lo = glm::min(lo, mesh.Vertices()[i].Position);
            hi = glm::max(hi, mesh.Vertices()[i].Position);
        }
        auto inLabel = [&](int x, int y) {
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
        EXPECT_LT(brightOutside, outside / 1000) << "the veil does not cover the frame";
        EXPECT_LT(double(pausedSum), double(liveSum) * 0.8) << "the frame is not dimmed";

        Focus(window, engine, true);
        engine.Frame();
        const Picture back = Shoot(engine, data.Path() / "back.png");
        EXPECT_FALSE(overlay.Shown());
        int64_t backSum = 0;
        for (int y = 0; y < back.Height; ++y)
            for (int x = 0; x < back.Width; ++x)
                if (!inLabel(x, y)) backSum += back.Luma(x, y);
        EXPECT_GT(double(backSum), double(pausedSum) * 1.1) << "the veil stayed after focus came back";
        for (const Log::Line& line : Log::Captured())
            EXPECT_EQ(line.Lvl, Log::Level::Info) << line.Text;
    }
    ResetGameStatics();
    Log::StopCapture();
    Log::SetEcho(true);
}

} // namespace
} // namespace bw::app
