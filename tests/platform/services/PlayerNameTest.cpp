// Player names: normalisation, trimming, length in characters, control and invisible
// characters, and broken UTF-8.
#include "platform/services/GamesService.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

// Checks GamesService::ValidatePlayerName against a table of raw names. Each row pairs an input
// with either the cleaned-up name and an empty reason, or no name and the exact sentence for the
// player. One loop puts every row through the same two comparisons, and a second test covers
// callers that pass no place for the reason.
struct NameCase {
    const char* Label;
    // Held as a std::string, not a C string, so the row with a NUL inside keeps all five of its
    // bytes.
    std::string Raw;
    std::optional<std::string> Expected; // the cleaned-up name, or nullopt when refused
    std::string Reason;                  // the sentence for the player when refused
};

std::string Repeat(const std::string& piece, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += piece;
    return result;
}

// These sentences are copied into NameCases during start-up, in order of definition, so they have
// to stay above the table.
const std::string Empty = "Please enter a name";
const std::string TooLong = "Names can be at most 24 characters";
const std::string Control = "Names cannot contain control characters";
const std::string Broken = "Names must be valid UTF-8 text";
const std::string Invisible = "Names need at least one visible character";

// The rows also pin the order of the steps. Outer white space goes first, so a leading tab is
// dropped while an inner one is refused. Length counts composed characters, not bytes: 24 two-byte
// characters take 48 bytes and still pass.
const NameCase NameCases[] = {
    {"plain", "Ada", "Ada", ""},
    {"trimmed, inner space kept", " \t Ada  Lovelace \n", "Ada  Lovelace", ""},
    {"trimmed of Unicode spaces", "\u3000\u00a0Ada\u2003", "Ada", ""},
    {"empty", "", std::nullopt, Empty},
    {"only white space", " \t\r\n\u3000 ", std::nullopt, Empty},
    {"24 characters", Repeat("x", 24), Repeat("x", 24), ""},
    {"25 characters", Repeat("x", 25), std::nullopt, TooLong},
    {"24 characters after trimming", "  " + Repeat("x", 24) + "  ", Repeat("x", 24), ""},
    {"24 two-byte characters", Repeat("\u00e9", 24), Repeat("\u00e9", 24), ""},
    {"25 two-byte characters", Repeat("\u00e9", 25), std::nullopt, TooLong},
    {"CJK and emoji", "\u540d\u524d \U0001F680", "\u540d\u524d \U0001F680", ""},
    {"emoji joined with ZWJ", "\U0001F469\u200D\U0001F680", "\U0001F469\u200D\U0001F680", ""},
    {"newline inside", "Ada\nL", std::nullopt, Control},
    {"tab inside", "Ada\tL", std::nullopt, Control},
    {"NUL inside", std::string("Ada\0L", 5), std::nullopt, Control},
    {"DEL", "Ada\x7f", std::nullopt, Control},
    {"C1 control", "Ada\u0085L", std::nullopt, Control},
    {"right-to-left override", "\u202Enimda", std::nullopt, Control},
    {"zero-width space", "A\u200Bda", std::nullopt, Control},
    {"invalid byte", "Ada\xff", std::nullopt, Broken},
    {"cut-off sequence", "Ada\xc3", std::nullopt, Broken},
    {"overlong slash", "\xc0\xaf", std::nullopt, Broken},
    {"encoded surrogate", "\xed\xa0\x80", std::nullopt, Broken},
    {"past U+10FFFF", "\xf4\x90\x80\x80", std::nullopt, Broken},
    // Names that would show as nothing, or reorder what is around them.
    {"only joiners", "\u200D\u200C\u200D", std::nullopt, Invisible},
    {"only a Hangul filler", "\u3164", std::nullopt, Invisible},
    {"only variation selectors", "\uFE0F\uFE0E", std::nullopt, Invisible},
    {"only combining marks", "\u0301\u0308", std::nullopt, Invisible},
    {"only tag characters", "\U000E0041\U000E0042", std::nullopt, Invisible},
    {"Arabic letter mark", "\u061CAda", std::nullopt, Control},
    {"left-to-right mark", "Ada\u200E", std::nullopt, Control},
    {"right-to-left isolate", "\u2067Ada\u2069", std::nullopt, Control},
    // One spelling per name: decomposed forms are composed (NFC).
    {"decomposed accent composed", "Rene\u0301e", "Ren\u00e9e", ""},
    {"composed stays", "Ren\u00e9e", "Ren\u00e9e", ""},
    {"Hangul jamo composed", "\u1100\u1161", "\uAC00", ""},
    {"24 characters once composed", Repeat("e\u0301", 24), Repeat("\u00e9", 24), ""},
};

TEST(PlayerNameTest, NamesFollowTheRule) {
    for (const NameCase& c : NameCases) {
        SCOPED_TRACE(c.Label);
        // Starts non-empty so that accepted names, whose expected reason is "", pass only if the
        // validator clears the string.
        std::string reason = "stale";
        const std::optional<std::string> name = GamesService::ValidatePlayerName(c.Raw, &reason);
        EXPECT_EQ(name, c.Expected);
        EXPECT_EQ(reason, c.Reason);
    }
}

TEST(PlayerNameTest, ReasonIsOptional) {
    // A null reason has to work on both paths, since the validator otherwise writes to it on
    // success as well as on refusal.
    EXPECT_EQ(GamesService::ValidatePlayerName(" Bo ", nullptr), "Bo");
    EXPECT_EQ(GamesService::ValidatePlayerName("", nullptr), std::nullopt);
}

} // namespace
} // namespace bw
