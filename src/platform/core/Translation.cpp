/*
 * Picks a language, reads its gettext .mo catalogue and looks up texts in it. Translation::Use
 * loads and parses the file, then hands the catalogue to UseCatalog, which replaces the one
 * process-wide state that the lookups read. English needs no catalogue, because the source texts
 * serve as keys and a text without a translation is returned as it is. Any failure in Use
 * therefore falls back to English and still reports the error.
 */
#include "platform/core/Translation.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/core/FileRead.h"

namespace bw {

namespace {

// The codes double as folder names under "locale" and are matched exactly, case included.
// LanguageOfLocale looks up a bare lower-case language, so an entry with a territory needs a
// branch of its own there, as pt_BR has.
constexpr std::array<LanguageInfo, 8> Languages{{
    {"en", "English", false},
    {"de", "Deutsch", false},
    {"es", "Español", false},
    {"fr", "Français", false},
    {"pt_BR", "Português (Brasil)", false},
    {"ru", "Русский", false},
    {"pl", "Polski", false},
    {"ar", "العربية", true},
}};

constexpr uint64_t MaxCatalogBytes = uint64_t(4) << 20;

// Generation goes up with every UseCatalog, even for the same language, so text kept from an
// earlier lookup can be recognised as stale. It starts at 1, which leaves 0 free for "nothing
// looked up yet".
struct Current {
    std::string Code = "en";
    bool RightToLeft = false;
    MessageCatalog Catalog;
    uint32_t Generation = 1;
};

Current& State() {
    // Built on first use, so lookups also work during the start-up of other static objects.
    static Current current;
    return current;
}

} // namespace

std::span<const LanguageInfo> ShippedLanguages() { return Languages; }

const LanguageInfo* FindLanguage(std::string_view code) {
    for (const LanguageInfo& l : Languages)
        if (code == l.Code) return &l;
    return nullptr;
}

// Gives the shipped code for a locale name, or an empty string if there is none. "de_AT.UTF-8" is
// cut to "de_AT", then to "de"; "C.UTF-8" is cut to "C" and gives nothing.
std::string LanguageOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "";
    const size_t sep = name.find_first_of("_-");
    std::string language(name.substr(0, sep));
    for (char& c : language) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (language == "pt") return "pt_BR"; // the one Portuguese we ship, for Portugal's players too
    if (language == "en") return "en";
    const LanguageInfo* l = FindLanguage(language);
    return l ? std::string(l->Code) : std::string();
}

std::string LanguageFromEnvironment() {
    // A variable that is set but empty counts as unset, so the next one in line is tried.
    auto get = [](const char* name) -> std::string_view {
        const char* v = std::getenv(name);
        return v ? std::string_view(v) : std::string_view();
    };
    // gettext's order: LANGUAGE (a list of preferences) overrides the locale,
    // except that a "C" locale means untranslated whatever LANGUAGE says.
    std::string_view locale = get("LC_ALL");
    if (locale.empty()) locale = get("LC_MESSAGES");
    if (locale.empty()) locale = get("LANG");
    const bool untranslated = locale == "C" || locale == "POSIX";
    if (!untranslated) {
        std::string_view list = get("LANGUAGE");
        // The first shipped language wins: "it:fr_CA:de" skips "it", which is not in the table,
        // and returns "fr".
        while (!list.empty()) {
            const size_t colon = list.find(':');
            std::string l = LanguageOfLocale(list.substr(0, colon));
            if (!l.empty()) return l;
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    std::string l = LanguageOfLocale(locale);
    return l.empty() ? std::string("en") : l;
}

// The catalogue copies its strings, so bytes need not outlive the call. One bad entry fails the
// whole file.
Result<MessageCatalog> MessageCatalog::Parse(std::string_view bytes, const std::string& shownAs) {
    auto fail = [&](const std::string& what) { return MakeError(ErrorCode::ParseError, shownAs + ": " + what); };
    if (bytes.size() < 20) return fail("too short for a .mo catalogue");
    auto raw = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const uint32_t magic = raw(0);
    bool swap = false;
    // The number is read in this machine's byte order; finding it reversed means the file was
    // written in the other order, and word() then swaps every number.
    if (magic == 0x950412deu) swap = false;
    else if (magic == 0xde120495u) swap = true;
    else return fail("not a .mo catalogue (bad magic number)");
    auto word = [&](size_t at) {
        uint32_t v = raw(at);
        return swap ? __builtin_bswap32(v) : v;
    };
    // The major revision is the upper half of the word: 0x00010001 gives 1 and passes, 0x00020000
    // gives 2 and is refused.
    if ((word(4) >> 16) > 1) return fail("unsupported .mo revision");
    const uint64_t count = word(8), originals = word(12), translations = word(16);
    // Each entry takes 8 bytes in both tables: a count past that cannot be real.
    if (count > bytes.size() / 16) return fail("message count larger than the file");
    auto tableFits = [&](uint64_t at) { return at + count * 8 <= bytes.size(); };
    if (!tableFits(originals) || !tableFits(translations)) return fail("string table outside the file");
    auto string = [&](uint64_t table, uint64_t i, std::string_view& out) {
        // Held in 64 bits so that the sum of two 32-bit values below cannot wrap round. In a file
        // of 100 bytes, offset 95 with length 4 just fits (95 + 4 + 1 = 100); length 5 does not.
        const uint64_t length = word(size_t(table + i * 8)), offset = word(size_t(table + i * 8 + 4));
        // The string and its terminating NUL must lie inside the file.
        if (offset + length + 1 > bytes.size() || bytes[size_t(offset + length)] != '\0') return false;
        out = bytes.substr(size_t(offset), size_t(length));
        return true;
    };
    MessageCatalog catalog;
    for (uint64_t i = 0; i < count; ++i) {
        std::string_view id, text;
        if (!string(originals, i, id) || !string(translations, i, text))
            return fail("message " + std::to_string(i) + " lies outside the file");
        // The header (empty msgid) is metadata; of a plural entry the singular
        // source and the first form are kept (the game has no counted texts).
        if (id.empty()) continue;
        id = id.substr(0, id.find('\0'));
        text = text.substr(0, text.find('\0'));
        // An entry not yet translated is left out, so Get shows the source text instead of a
        // blank.
        if (text.empty()) continue;
        catalog._messages.emplace(std::string(id), std::string(text));
    }
    return catalog;
}

Result<MessageCatalog> MessageCatalog::Load(const std::filesystem::path& file, const std::string& shownAs) {
    Result<std::string> bytes = ReadRegularFile(file, shownAs, MaxCatalogBytes);
    if (!bytes) return bytes.GetError();
    return Parse(*bytes, shownAs);
}

// The pointer leads into the catalogue and is good only as long as that is neither changed nor
// replaced; null means no translation.
const std::string* MessageCatalog::Find(std::string_view msgid) const {
    auto it = _messages.find(msgid);
    return it == _messages.end() ? nullptr : &it->second;
}

// Use spells out the same relative path for its error messages; change both together.
std::filesystem::path CatalogPath(const std::filesystem::path& assetsRoot, std::string_view code) {
    return assetsRoot / "locale" / std::string(code) / "LC_MESSAGES" / "bladewheel.mo";
}

Result<void> Translation::Use(const std::string& code, const std::filesystem::path& assetsRoot) {
    const LanguageInfo* language = FindLanguage(code);
    if (!language) {
        UseCatalog("en", {});
        return MakeError(ErrorCode::InvalidValue, "language \"" + code + "\": not one the game ships");
    }
    if (code == "en") {
        UseCatalog("en", {});
        return {};
    }
    const std::string shown = "locale/" + code + "/LC_MESSAGES/bladewheel.mo";
    Result<MessageCatalog> catalog = MessageCatalog::Load(CatalogPath(assetsRoot, code), shown);
    if (!catalog) {
        UseCatalog("en", {});
        return catalog.GetError();
    }
    // Reached only with a fully parsed catalogue, so a damaged file never becomes the current one.
    UseCatalog(code, std::move(catalog.Value()));
    return {};
}

void Translation::UseCatalog(const std::string& code, MessageCatalog catalog) {
    Current& s = State();
    const LanguageInfo* language = FindLanguage(code);
    s.Code = code;
    s.RightToLeft = language && language->RightToLeft;
    s.Catalog = std::move(catalog);
    ++s.Generation;
}

// Refers to the shared state, so the text changes with the next UseCatalog; copy it to keep the
// old code.
const std::string& Translation::Language() { return State().Code; }
bool Translation::RightToLeft() { return State().RightToLeft; }
uint32_t Translation::Generation() { return State().Generation; }

// Returns a copy, which stays valid when the language changes.
std::string Translation::Get(std::string_view source) {
    if (source.empty()) return {};
    const std::string* t = State().Catalog.Find(source);
    return t ? *t : std::string(source);
}

bool Translation::Has(std::string_view source) { return !source.empty() && State().Catalog.Find(source); }

// Replaces {0} to {99} by the argument of that index and keeps everything else as written. With
// two arguments "a" and "b", "{1} of {0}{2}" becomes "b of a{2}". Inserted text is not scanned
// again, so braces inside an argument are harmless to the result.
std::string FormatMessage(std::string_view pattern, std::span<const std::string> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '{') {
            const size_t close = pattern.find('}', i + 1);
            // Allows one or two digits: "{12}" has its closing brace 3 places on and passes,
            // "{123}" has it 4 on and stays as text, as does "{}".
            if (close != std::string_view::npos && close > i + 1 && close - i <= 3) {
                std::string_view digits = pattern.substr(i + 1, close - i - 1);
                bool numeric = true;
                size_t n = 0;
                for (char c : digits) {
                    if (c < '0' || c > '9') numeric = false;
                    else n = n * 10 + size_t(c - '0');
                }
                if (numeric && n < args.size()) {
                    out += args[n];
                    i = close + 1;
                    continue;
                }
            }
        }
        // Only this one character is copied, so the scan resumes right after a brace that opened
        // nothing: "{{0}" gives "{" and then the argument.
        out += pattern[i++];
    }
    return out;
}

} // namespace bw
