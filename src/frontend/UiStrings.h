// UiStrings: every text the game's code puts on screen passes through UiText,
// one place for translations to hook into. The argument is the English text
// (the source string); the result is what the player reads.
#pragma once

#include <string>
#include <string_view>

namespace bladewheel {

// The player-visible form of an English UI text.
std::string UiText(std::string_view english);

} // namespace bladewheel
