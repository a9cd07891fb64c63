// Translation: the player-visible texts in the player's language. The texts
// are written in English in the code and the scenes; gettext's tools extract
// them into a template (po/bladewheel.pot), translators keep one .po file per
// language in po/, and the build compiles each with msgfmt into the content
// folder as "locale/<code>/LC_MESSAGES/bladewheel.mo". This module reads those
// compiled catalogues itself (GNU .mo format, bounds-checked), so a language
// can be switched while the game runs, works the same in every build (the
// browser's too) and does not depend on which locales the system has
// generated. One language is current for the process; a text without a
// translation shows its English source. Log lines are never translated.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Result.h"

namespace bw {

// Marks a literal for extraction without translating it here (it is looked up
// later, where it is shown).
constexpr const char* N_(const char* text) { return text; }

struct LanguageInfo {
    const char* Code;       // catalogue folder: "de", "pt_BR"
    const char* NativeName; // the language's name in itself, as the chooser shows it
    bool RightToLeft;       // written right to left (the UI mirrors)
};

// The languages the game ships, English (the source language) first.
std::span<const LanguageInfo> ShippedLanguages();
// The entry of a shipped language code; null for any other.
const LanguageInfo* FindLanguage(std::string_view code);

// The shipped language a POSIX locale value names ("de_AT.UTF-8" -> "de",
// "pt_BR" -> "pt_BR", "pt_PT" -> "pt_BR", "C" -> ""); "" for none.
std::string LanguageOfLocale(std::string_view locale);
// The shipped language the environment asks for: the first match in LANGUAGE
// (a colon-separated list), else LC_ALL, LC_MESSAGES, LANG, as gettext reads
// them; "en" when none names a shipped language.
std::string LanguageFromEnvironment();

// One compiled catalogue (a GNU .mo file): source text to translation.
class MessageCatalog {
public:
    // Reads .mo bytes (either byte order); a damaged file fails with
    // ParseError naming shownAs and what is wrong.
    static Result<MessageCatalog> Parse(std::string_view bytes, const std::string& shownAs);
    // Reads a .mo file (at most 4 MiB).
    static Result<MessageCatalog> Load(const std::filesystem::path& file, const std::string& shownAs);

    // The translation of msgid; null when the catalogue has none (or an empty one).
    const std::string* Find(std::string_view msgid) const;
    size_t Size() const { return _messages.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> _messages;
};

// The process-wide current language.
class Translation {
public:
    Translation() = delete;

    // Makes `code` current, reading its catalogue from
    // <assetsRoot>/locale/<code>/LC_MESSAGES/bladewheel.mo. English needs no
    // catalogue. An unknown code or a missing or damaged catalogue fails (the
    // error names the file) and leaves English current.
    static Result<void> Use(const std::string& code, const std::filesystem::path& assetsRoot);
    // Makes a catalogue current directly (tests, tools).
    static void UseCatalog(const std::string& code, MessageCatalog catalog);

    // The current language's code ("en" until one is chosen).
    static const std::string& Language();
    // Whether the current language is written right to left.
    static bool RightToLeft();
    // Bumped whenever the current language changes (texts lay themselves out again).
    static uint32_t Generation();

    // The translation of a source text in the current language; the source
    // itself when there is none. The empty text stays empty.
    static std::string Get(std::string_view source);
    // Whether the current language has a translation of source.
    static bool Has(std::string_view source);
};

// The translation of source in the current language (Translation::Get).
inline std::string Tr(std::string_view source) { return Translation::Get(source); }

// Fills the numbered places "{0}", "{1}", ... of a (translated) pattern with
// args. A place without an argument, and any other brace, stays as written,
// so a damaged translation shows oddly but never fails.
std::string FormatMessage(std::string_view pattern, std::span<const std::string> args);

// The catalogue file of a language under an assets root.
std::filesystem::path CatalogPath(const std::filesystem::path& assetsRoot, std::string_view code);

} // namespace bw
