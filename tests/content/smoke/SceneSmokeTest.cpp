// Every scene of the real content runs headless for a few seconds without a
// single warning: the splash on its own (it moves on to "main"), the others
// over "main" as the game opens them.
#include <gtest/gtest.h>

#include "support/GameFixture.h"

namespace bw::testing {
namespace {

class SceneSmoke : public GameFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(SceneSmoke, RunsWithoutWarnings) {
    Game();
    std::string scene = GetParam();
    if (scene == "splash") {
        E().LoadScene("splash", LoadMode::Single);
        ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu"); }, 400))
            << "the splash hands over to main and menu";
    } else {
        E().LoadScene("main", LoadMode::Single);
        ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu"); }, 20));
        if (scene != "main" && scene != "menu") E().LoadScene(scene, LoadMode::Additive);
    }
    Step(240);
    EXPECT_EQ(E().Fatal(), nullptr);
    EXPECT_FALSE(E().QuitRequested());
    for (const Log::Line& l : Log::Captured()) EXPECT_EQ(l.Lvl, Log::Level::Info) << l.Text;
}

INSTANTIATE_TEST_SUITE_P(Content, SceneSmoke,
                         ::testing::Values("splash", "main", "menu", "gameover", "settings", "moresettings", "notice"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

} // namespace
} // namespace bw::testing
