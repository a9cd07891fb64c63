// Translations: the language the environment asks for, compiled catalogues
// read (and damaged ones refused without a crash), message patterns filled,
// and the shipped catalogues complete: every text of the template translated
// in every language, with the same numbered places.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "platform/core/Translation.h"
#include "support/EngineFixture.h"

namespace bw {
namespace {

// A .mo file holding the given messages (sorted by source, as msgfmt writes them).
std::string MoFile(const std::map<std::string, std::string>& messages, bool bigEndian = false) {
    // Appends v as four bytes in the chosen order: 0x950412de becomes DE 12 04 95 in little-endian
    // and 95 04 12 DE in big-endian.
    auto word = [&](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char(bigEndian ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
    };
    const uint32_t n = uint32_t(messages.size());
    // The header is seven words, 28 bytes, and each table takes 8 bytes a message (length,
    // offset). Two messages put the tables at 28 and 44 and the strings at 60.
    const uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    std::string head, table1, table2, data;
    // The magic number comes first because a reader tells the file's byte order from how these
    // four bytes read.
    word(head, 0x950412deu);
    word(head, 0);
    word(head, n);
    word(head, originals);
    word(head, translations);
    word(head, 0); // no hash table
    word(head, strings);
    std::string ids, texts;
    std::vector<std::pair<uint32_t, uint32_t>> idAt, textAt;
    // std::map iterates in key order, which gives the sorted sources the format requires. Both
    // loops walk the same map, so entry i of one table belongs to entry i of the other.
    for (const auto& [id, text] : messages) {
        // The length leaves out the terminating NUL but counts any NUL inside the string, as in a
        // plural entry. The offset is relative to its own block until the tables are written.
        idAt.push_back({uint32_t(id.size()), uint32_t(ids.size())});
        ids += id + '\0';
    }
    for (const auto& [id, text] : messages) {
        textAt.push_back({uint32_t(text.size()), uint32_t(texts.size())});
        texts += text + '\0';
    }
    for (auto [len, off] : idAt) word(table1, len), word(table1, strings + off);
    // Translations follow all the sources, so their offsets also skip ids.size() bytes.
    for (auto [len, off] : textAt) word(table2, len), word(table2, strings + uint32_t(ids.size()) + off);
    return head + table1 + table2 + ids + texts;
}

TEST(TranslationTest, LocaleValuesNameTheShippedLanguage) {
    struct Case {
        const char* Locale;
        const char* Language;
    };
    // Case and the separator do not matter, and the encoding or modifier is dropped. pt_PT gets
    // pt_BR, the Portuguese that is shipped. C, POSIX, unshipped languages and values without a
    // language part give an empty string, leaving the fallback to the caller.
    const Case cases[] = {
        {"de_DE.UTF-8", "de"},
        {"de", "de"},
        {"DE_at", "de"},
        {"pt_BR.UTF-8", "pt_BR"},
        {"pt_PT", "pt_BR"},
        {"pt", "pt_BR"},
        {"fr_CA@euro", "fr"},
        {"ar_EG.UTF-8", "ar"},
        {"es-MX", "es"},
        {"en_GB.UTF-8", "en"},
        {"ru_RU.KOI8-R", "ru"},
        {"pl_PL", "pl"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"ja_JP.UTF-8", ""},
        {"", ""},
        {"_DE", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.Locale), c.Language) << c.Locale;
}

TEST(TranslationTest, TheEnvironmentChoosesAsGettextDoes) {
    struct Case {
        const char* Name;
        const char* Language; // LANGUAGE
        const char* All;      // LC_ALL
        const char* Messages; // LC_MESSAGES
        const char* Lang;     // LANG
        const char* Expected;
    };
    // A null leaves the variable unset, while "" sets it to an empty value; both must lead to the
    // same choice. In "ja:ar:de" the unshipped ja is passed over and ar wins before de is looked
    // at.
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, "en"},
        {"LANG alone", nullptr, nullptr, nullptr, "fr_FR.UTF-8", "fr"},
        {"LC_MESSAGES over LANG", nullptr, nullptr, "ru_RU.UTF-8", "de_DE.UTF-8", "ru"},
        {"LC_ALL over both", nullptr, "pl_PL.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8", "pl"},
        {"LANGUAGE list, first shipped wins", "ja:ar:de", nullptr, nullptr, "fr_FR.UTF-8", "ar"},
        {"LANGUAGE without a shipped one", "ja:zh", nullptr, nullptr, "es_ES.UTF-8", "es"},
        {"a C locale ignores LANGUAGE", "de", "C", nullptr, nullptr, "en"},
        {"an unshipped locale", nullptr, nullptr, nullptr, "ja_JP.UTF-8", "en"},
        {"empty values count as unset", "", "", "", "pt_BR.UTF-8", "pt_BR"},
    };
    // The order here must match the values array in the loop, since both are indexed together.
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved;
    // The environment belongs to the whole process, so its values are kept for restoring. They are
    // copied into strings because a pointer from getenv may not survive the setenv and unsetenv
    // calls below; nullopt keeps unset apart from empty.
    for (const char* n : names) saved[n] = std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const char* values[] = {c.Language, c.All, c.Messages, c.Lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i]) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
        // EXPECT rather than ASSERT: a failed case must not return before the environment is
        // restored.
        EXPECT_EQ(LanguageFromEnvironment(), c.Expected);
    }
    for (auto& [n, v] : saved) {
        if (v) setenv(n.c_str(), v->c_str(), 1);
        else unsetenv(n.c_str());
    }
}

TEST(TranslationTest, CataloguesOfBothByteOrdersAreRead) {
    // The plural entry needs explicit lengths, 5+1+6=12 and 6+1+6=13, because a std::string built
    // from a plain literal would stop at the first NUL.
    const std::map<std::string, std::string> messages{
        {"", "Content-Type: text/plain; charset=UTF-8\n"}, // the header is not a message
        {"PLAY", "SPIELEN"},
        {"BEST {0}", "REKORD {0}"},
        {"Untranslated", ""}, // an empty translation falls back to the source
        {std::string("knife\0knives", 12), std::string("Messer\0Messer", 13)}, // a plural entry
    };
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Result<MessageCatalog> c = MessageCatalog::Parse(MoFile(messages, big), "de.mo");
        ASSERT_TRUE(c.Ok()) << c.GetError().Message;
        // Five entries go in; the header and the empty translation are not counted, which leaves
        // PLAY, BEST {0} and knife.
        EXPECT_EQ(c->Size(), 3u);
        ASSERT_NE(c->Find("PLAY"), nullptr);
        EXPECT_EQ(*c->Find("PLAY"), "SPIELEN");
        EXPECT_EQ(c->Find("Untranslated"), nullptr);
        EXPECT_EQ(c->Find(""), nullptr);
        // A plural entry is found by its singular alone and gives the first form of the
        // translation.
        ASSERT_NE(c->Find("knife"), nullptr);
        EXPECT_EQ(*c->Find("knife"), "Messer");
    }
}

TEST(TranslationTest, DamagedCataloguesFailWithAParseError) {
    // MENU sorts before PLAY, so the first table entry, at byte 28, describes MENU. The file is 84
    // bytes long and SPIELEN starts at 76; cutting 6 bytes leaves only "SP" of it.
    const std::string good = MoFile({{"PLAY", "SPIELEN"}, {"MENU", "MENÜ"}});
    auto patched = [&](size_t at, uint32_t v) {
        std::string s = good;
        // Writes little-endian, the order MoFile uses by default, so the patched word is read back
        // as v.
        for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
        return s;
    };
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    // The patched positions are header and table words: 4 is the format revision, 8 the message
    // count, 12 the offset of the source table, 28 the length of the first source and 32 its
    // offset.
    const Case cases[] = {
        {"empty", ""},
        {"a text file", "msgid \"PLAY\"\nmsgstr \"SPIELEN\"\n"},
        {"cut in the header", good.substr(0, 12)},
        {"cut in the strings", good.substr(0, good.size() - 6)},
        {"a huge message count", patched(8, 0x7FFFFFFF)},
        {"table outside the file", patched(12, 0xFFFFFF00)},
        {"string outside the file", patched(32, 0xFFFFFFF0)},
        {"string length past the end", patched(28, 0x00FFFFFF)},
        {"a newer format", patched(4, 0x00020000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Result<MessageCatalog> r = MessageCatalog::Parse(c.Bytes, "locale/de/LC_MESSAGES/bladewheel.mo");
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, ErrorCode::ParseError);
        EXPECT_NE(r.GetError().Message.find("locale/de/LC_MESSAGES/bladewheel.mo"), std::string::npos);
    }
    // Random damage anywhere: a clean error or a catalogue, never a read
    // outside the bytes (the sanitizer build checks that).
    std::mt19937 rng(7);
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    // Each round starts from a fresh copy and overwrites up to four bytes.
    for (int round = 0; round < 2000; ++round) {
        std::string s = good;
        for (int k = 0; k < 4; ++k) s[rng() % s.size()] = char(rng());
        Result<MessageCatalog> r = MessageCatalog::Parse(s, "x.mo");
        if (r) (void)r->Find("PLAY");
    }
}

TEST(TranslationTest, MessagePatternsFillTheirNumberedPlaces) {
    const std::vector<std::string> args{"86", "3"};
    struct Case {
        const char* Pattern;
        const char* Expected;
    };
    // With two arguments only {0} and {1} can be filled. A place without an argument, a malformed
    // one or a number too large for 32 bits stays in the text as written, and stray braces do not
    // stop a later {0}.
    const Case cases[] = {
        {"BEST {0}", "BEST 86"},
        {"{1}. {0}", "3. 86"},
        {"{0}{0}", "8686"},
        {"no places", "no places"},
        {"{2} has no argument", "{2} has no argument"},
        {"{x} {} { {0", "{x} {} { {0"},
        {"{99999999999}", "{99999999999}"},
        {"}{0}{", "}86{"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMessage(c.Pattern, args), c.Expected) << c.Pattern;
}

class TranslationFiles : public ::testing::Test {
protected:
    // The language in use is static state shared by the whole process, so it is put back to
    // English with an empty catalogue for whatever test runs next.
    void TearDown() override { Translation::UseCatalog("en", {}); }
    // Inside namespace bw, plain testing means bw::testing, which is why GoogleTest's base class
    // above is written with a leading ::.
    static std::filesystem::path Assets() { return testing::BuildAssets(); }
};

TEST_F(TranslationFiles, UsingALanguageLoadsItsCatalogueAndFailuresLeaveEnglish) {
    ASSERT_TRUE(Translation::Use("de", Assets()).Ok());
    EXPECT_EQ(Translation::Language(), "de");
    EXPECT_EQ(Translation::Get("PLAY"), "SPIELEN");
    EXPECT_EQ(Translation::Get("no such text"), "no such text");
    EXPECT_EQ(Translation::Get(""), "");
    EXPECT_FALSE(Translation::RightToLeft());
    const uint32_t generation = Translation::Generation();

    ASSERT_TRUE(Translation::Use("ar", Assets()).Ok());
    EXPECT_TRUE(Translation::RightToLeft());
    EXPECT_NE(Translation::Generation(), generation);

    // A damaged or missing catalogue, or a language the game does not ship.
    const auto dir = std::filesystem::temp_directory_path() / ("bw-translation-" + std::to_string(getpid()));
    // Only a French catalogue is created here, so "ru" fails on a missing file and "xx" because it
    // is not a shipped language.
    std::filesystem::create_directories(dir / "locale/fr/LC_MESSAGES");
    std::ofstream(dir / "locale/fr/LC_MESSAGES/bladewheel.mo") << "not a catalogue";
    struct Case {
        const char* Code;
        ErrorCode Code_;
    };
    const Case cases[] = {
        {"fr", ErrorCode::ParseError}, {"ru", ErrorCode::FileNotFound}, {"xx", ErrorCode::InvalidValue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        // German is put in use again before each failure, so the English seen afterwards must come
        // from the failing call and not from the case before.
        ASSERT_TRUE(Translation::Use("de", Assets()).Ok());
        Result<void> r = Translation::Use(c.Code, dir);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, c.Code_);
        EXPECT_EQ(Translation::Language(), "en");
        EXPECT_EQ(Translation::Get("PLAY"), "PLAY");
    }
    std::filesystem::remove_all(dir);
}

// The source texts of the template (po/bladewheel.pot).
std::vector<std::string> TemplateTexts() {
    std::ifstream in(BW_TEMPLATE);
    std::vector<std::string> out;
    std::string line, current;
    bool inId = false;
    auto unquote = [](std::string_view q) {
        std::string s;
        // The bounds skip the surrounding quotes, and i + 2 keeps an escape from taking the
        // closing quote as its character. "a\nb" in quotes gives a, a line break, b; an escaped
        // quote or backslash gives the character itself.
        for (size_t i = 1; i + 1 < q.size(); ++i) {
            if (q[i] == '\\' && i + 2 < q.size()) {
                ++i;
                s += q[i] == 'n' ? '\n' : q[i] == 't' ? '\t' : q[i];
            } else {
                s += q[i];
            }
        }
        return s;
    };
    // A msgid may go on over quoted lines, which are joined until another kind of line, normally
    // msgstr, ends it. The header's empty msgid is dropped. The space in "msgid " keeps
    // msgid_plural from starting an entry.
    while (std::getline(in, line)) {
        if (line.starts_with("msgid ")) {
            current = unquote(line.substr(6));
            inId = true;
        } else if (inId && line.starts_with("\"")) {
            current += unquote(line);
        } else if (inId) {
            if (!current.empty()) out.push_back(current);
            inId = false;
        }
    }
    return out;
}

std::set<std::string> Places(const std::string& s) {
    std::set<std::string> out;
    // A span of at most 3 from brace to brace accepts {0} and {12} but no longer text. The result
    // is a set, so a translation may reorder or repeat places: "{1}. {0}" matches "{0}: {1}".
    for (size_t i = s.find('{'); i != std::string::npos; i = s.find('{', i + 1))
        if (size_t close = s.find('}', i); close != std::string::npos && close - i <= 3)
            out.insert(s.substr(i, close - i + 1));
    return out;
}

TEST_F(TranslationFiles, EveryShippedLanguageTranslatesEveryText) {
    const std::vector<std::string> texts = TemplateTexts();
    // Without this check an unreadable template would give an empty list, and the loops below
    // would pass having compared nothing.
    ASSERT_GT(texts.size(), 40u) << "the template " << BW_TEMPLATE << " lists the game's texts";
    for (const LanguageInfo& language : ShippedLanguages()) {
        if (std::string_view(language.Code) == "en") continue;
        SCOPED_TRACE(language.Code);
        ASSERT_TRUE(Translation::Use(language.Code, Assets()).Ok());
        for (const std::string& text : texts) {
            // Get returns the source text when there is no translation, so only Has can tell a
            // missing entry from one that reads the same in both languages.
            ASSERT_TRUE(Translation::Has(text)) << "\"" << text << "\" has no translation";
            const std::string shown = Translation::Get(text);
            EXPECT_EQ(Places(shown), Places(text)) << "\"" << text << "\" -> \"" << shown << "\"";
            EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), std::count(text.begin(), text.end(), '\n'))
                << "\"" << text << "\": line breaks differ";
        }
    }
}

} // namespace
} // namespace bw
