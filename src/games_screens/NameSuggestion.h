// NameSuggestion: a name the sign-in offers, so that a player who cannot type
// (one switch, a controller) signs in with one press. Two short made-up words
// and two digits ("KiraSol47"): read the same in every language the game
// speaks, within the name rules (ValidatePlayerName), unlikely to be taken,
// and made only of letters and digits that the sign-in's on-screen keyboard has.
#pragma once

#include <cstdint>
#include <string>

namespace bw {

// The suggestion for `seed` (the same seed, the same name).
std::string SuggestPlayerName(uint64_t seed);
// A suggestion from a fresh seed (the system's random device), for each sign-in.
std::string SuggestPlayerName();

} // namespace bw
