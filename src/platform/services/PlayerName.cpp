#include "platform/services/PlayerName.h"

#include "platform/core/Translation.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#endif

namespace bw {
namespace {

#ifdef __EMSCRIPTEN__
// The browser carries the Unicode tables, so the web build asks it instead of ICU.
// clang-format off
EM_JS(int, BrowserCharClass, (int c), {
    const s = String.fromCodePoint(c);
    // Built from a backslash code: a backslash written here would not survive the macro.
    const p = (name) => new RegExp(String.fromCharCode(92) + "p{" + name + "}", "u");
    let bits = 0;
    if (p("Bidi_Control").test(s)) bits |= 1;
    if (p("Default_Ignorable_Code_Point").test(s)) bits |= 2;
    if (p("Mn").test(s) || p("Me").test(s) || p("Cf").test(s)) bits |= 4;
    return bits;
});
// clang-format on

// Writes the NFC form of the UTF-8 text at text into a new heap buffer; returns it (freed by the caller).
// clang-format off
EM_JS(char*, BrowserNfc, (const char* text), {
    const out = UTF8ToString(text).normalize("NFC");
    const size = lengthBytesUTF8(out) + 1;
    const buffer = _malloc(size);
    stringToUTF8(out, buffer, size);
    return buffer;
});
// clang-format on

bool IsBidiControl(char32_t c) { return (BrowserCharClass(int(c)) & 1) != 0; }
bool IsIgnorable(char32_t c) { return (BrowserCharClass(int(c)) & 2) != 0; }
bool IsMarkOrFormat(char32_t c) { return (BrowserCharClass(int(c)) & 4) != 0; }
#else
bool IsBidiControl(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_BIDI_CONTROL); }
bool IsIgnorable(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }
bool IsMarkOrFormat(char32_t c) {
    const int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR;
}
#endif

struct CodePoint {
    char32_t Value = 0;
    size_t Begin = 0; // byte offset of its first byte
    size_t End = 0;   // byte offset just past its last byte
};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool Decode(std::string_view text, std::vector<CodePoint>& out) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = uint8_t(text[i]);
        int extra = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            value = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1;
            value = lead & 0x1f;
            minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2;
            value = lead & 0x0f;
            minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3;
            value = lead & 0x07;
            minimum = 0x10000;
        } else return false;
        if (extra > 0 && i + size_t(extra) >= text.size()) return false; // cut off at the end
        for (int k = 1; k <= extra; ++k) {
            const auto next = uint8_t(text[i + size_t(k)]);
            if ((next & 0xc0) != 0x80) return false;
            value = (value << 6) | (next & 0x3f);
        }
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return false;
        out.push_back({value, i, i + 1 + size_t(extra)});
        i += 1 + size_t(extra);
    }
    return true;
}

// Unicode White_Space.
bool IsSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Control characters and the invisible formatting ones that could hide or reorder text
// (every bidi control, the Arabic letter mark included).
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || c == 0x200b || c == 0x2028 || c == 0x2029 ||
           (c >= 0x2060 && c <= 0x2064) || c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb) || c == 0xfffe || c == 0xffff ||
           IsBidiControl(c);
}

// Whether a character shows on its own: not white space, not one of the characters
// that render as nothing (joiners, variation selectors, fillers, tags), not a mark that
// only sits on another character.
bool IsVisible(char32_t c) {
    if (IsSpace(c) || IsIgnorable(c)) return false;
    return !IsMarkOrFormat(c);
}

// The name in Unicode Normalization Form C: "e" + U+0301 and "é" are one spelling, so
// one player. Empty on failure (not expected for valid UTF-8).
std::string Nfc(std::string_view text) {
#ifdef __EMSCRIPTEN__
    const std::string copy(text);
    char* composed = BrowserNfc(copy.c_str());
    if (!composed) return copy;
    std::string out(composed);
    free(composed);
    return out;
#else
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !nfc) return std::string(text);
    const icu::UnicodeString composed =
        nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size()))), status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    composed.toUTF8String(out);
    return out;
#endif
}

std::optional<std::string> Refuse(std::string* reason, const char* text) {
    if (reason) *reason = text;
    return std::nullopt;
}

} // namespace

std::optional<std::string> ValidatePlayerName(std::string_view raw, std::string* reason) {
    std::vector<CodePoint> points;
    if (!Decode(raw, points)) return Refuse(reason, N_("Names must be valid UTF-8 text"));
    const std::string composed = Nfc(raw);
    raw = composed;
    points.clear();
    if (!Decode(raw, points)) return Refuse(reason, N_("Names must be valid UTF-8 text"));
    size_t first = 0;
    size_t last = points.size();
    while (first < last && IsSpace(points[first].Value)) ++first;
    while (last > first && IsSpace(points[last - 1].Value)) --last;
    if (first == last) return Refuse(reason, N_("Please enter a name"));
    bool visible = false;
    for (size_t i = first; i < last; ++i) {
        if (IsControl(points[i].Value)) return Refuse(reason, N_("Names cannot contain control characters"));
        visible = visible || IsVisible(points[i].Value);
    }
    if (!visible) return Refuse(reason, N_("Names need at least one visible character"));
    if (last - first > size_t(MaxPlayerNameLength)) return Refuse(reason, N_("Names can be at most 24 characters"));
    if (reason) reason->clear();
    return std::string(raw.substr(points[first].Begin, points[last - 1].End - points[first].Begin));
}

} // namespace bw
