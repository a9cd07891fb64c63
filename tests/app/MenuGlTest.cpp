// The menu in a real window: the first picture of it the player sees is the
// built menu (target on the wheel, knife preview, no help card), never the
// bare wheel of "main" or a menu whose start has not run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/WindowedGame.h"

namespace bw::app {
namespace {

// Pixels whose brightness differs by more than a small tolerance.
int Differing(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) n += std::abs(a.Luma(x, y) - b.Luma(x, y)) > 40;
    return n;
}

TEST(MenuGl, TheFirstPresentedFrameIsTheBuiltMenu) {
    WindowedGame game;
    if (!game.Problem().empty()) GTEST_SKIP() << game.Problem();
    game.E().LoadScene("main", LoadMode::Single);
    const Picture first = game.Shoot();
    ASSERT_FALSE(first.Empty()) << "nothing was ever presented";
    EXPECT_TRUE(game.E().IsSceneLoaded("menu")) << "the bare wheel of \"main\" was shown before the menu";
    for (int i = 0; i < 20; ++i) game.Frame();
    const Picture settled = game.Shoot();
    ASSERT_EQ(settled.Width, first.Width);
    ASSERT_EQ(settled.Height, first.Height);
    EXPECT_LT(Differing(first, settled), first.Width * first.Height / 100)
        << "the first menu frame lacks what the built menu shows (target, preview) or shows the help card";
}

} // namespace
} // namespace bw::app
