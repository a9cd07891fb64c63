// The game's board ids read as titles on the leaderboards screen, in the player's language.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Translation.h"
#include "services/BoardTitle.h"
#include "support/EngineFixture.h"

namespace bladewheel {
namespace {

TEST(BoardTitle, ReadsTheBoardIdAsATitle) {
    struct Case {
        const char* Id;
        const char* Title;
    };
    const Case cases[] = {
        {"board_cat", "CAT"},
        {"board_big_owl", "BIG OWL"},
        {"robot", "ROBOT"},
        {"board_", "BOARD"},
        {"", "LEADERBOARD"},
        {"board__x__", "X"},
        {"board_\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(BoardTitle(c.Id), c.Title) << c.Id;
}

// In the player's language a board is named as the menu names its target.
TEST(BoardTitle, IsTheTargetsNameInThePlayersLanguage) {
    ASSERT_TRUE(bw::Translation::Use("de", bw::testing::BuildAssets()).Ok());
    EXPECT_EQ(BoardTitle("board_cat"), "KATZE");
    EXPECT_EQ(BoardTitle(""), "RANGLISTE");
    bw::Translation::UseCatalog("en", {});
}

} // namespace
} // namespace bladewheel
