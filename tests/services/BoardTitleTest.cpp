// The game's board ids read as titles on the leaderboards screen.
#include <gtest/gtest.h>

#include "services/BoardTitle.h"

namespace bladewheel {
namespace {

TEST(BoardTitle, ReadsTheBoardIdAsATitle) {
    struct Case {
        const char* Id;
        const char* Title;
    };
    const Case cases[] = {
        {"board_cat", "Cat"},         {"board_big_owl", "Big Owl"}, {"robot", "Robot"},
        {"board_", "Board"},          {"", "Leaderboard"},          {"board__x__", "X"},
        {"board_\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(BoardTitle(c.Id), c.Title) << c.Id;
}

} // namespace
} // namespace bladewheel
