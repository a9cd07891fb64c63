// UiStrings: every text the game's code puts on screen passes through UiText:
// the English text (the source, marked N_() for the translation template)
// in the current language (bw::Translation).
#pragma once

#include <string>
#include <string_view>

namespace bladewheel {

// The player-visible form of an English UI text.
std::string UiText(std::string_view english);

} // namespace bladewheel
