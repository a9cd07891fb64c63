// Player names for the local games service: what a name typed at sign-in may be.
// A name is put in Unicode Normalization Form C (so look-alike spellings of one name are
// one player), trimmed of white space at both ends, and must then be 1 to 24 characters
// (Unicode code points) of valid UTF-8 with no control, bidi or invisible formatting
// characters, and at least one character that shows. Joiners (U+200C, U+200D) stay
// allowed inside a name: emoji and several scripts need them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bw {

// Longest player name, in characters (code points).
inline constexpr int MaxPlayerNameLength = 24;

// The cleaned-up name, or std::nullopt with `reason` (when given) set to a sentence for
// the player: "Please enter a name", "Names can be at most 24 characters",
// "Names cannot contain control characters", "Names must be valid UTF-8 text",
// "Names need at least one visible character".
std::optional<std::string> ValidatePlayerName(std::string_view raw, std::string* reason);

} // namespace bw
