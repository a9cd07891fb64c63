// BoardTitle: how the game names its leaderboards. A target's board id (its
// LeaderBoardId, written by the content generator) is "board_" and the
// target's name in lower case, words joined by '_' ("board_cat",
// "board_big_owl"); the player reads it on the leaderboards screen as the
// target's name in capitals, as the menu names the target, in the player's
// language ("CAT", "KATZE"). The game's code knows the convention here only.
#pragma once

#include <string>
#include <string_view>

namespace bladewheel {

// The prefix of every board id the game's targets name.
inline constexpr std::string_view BoardIdPrefix = "board_";

// A board id as a title: the prefix dropped, '_', '-' and spaces as single
// spaces, in capitals when the id is ASCII ("board_big_owl" -> "BIG OWL"),
// then translated; "LEADERBOARD" for an id with nothing left to show.
std::string BoardTitle(std::string_view boardId);

} // namespace bladewheel
