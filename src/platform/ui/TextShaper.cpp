/*
 * Shapes a paragraph in three steps: give every character an embedding level, group neighbours of
 * equal level into runs, and fill each run with glyphs. The glyph advances are then summed back
 * onto characters, which is what line breaking measures with. The two libraries are switched
 * separately at build time. Without FriBidi the whole paragraph gets one level; without HarfBuzz,
 * or for a font with no shaping font, MapDirect takes over.
 */
#include "platform/ui/TextShaper.h"

#include <algorithm>
#include <utility>

#include "platform/ui/Font.h"

#if BW_HAVE_HARFBUZZ
#include <hb.h>
#endif
#if BW_HAVE_FRIBIDI
#include <fribidi.h>
#endif

namespace bw {

// ShapeParagraph asks this before counting glyph 0 as missing, so a font without, say, variation
// selectors (FE00 to FE0F) is not reported as incomplete.
bool IsInvisibleCharacter(char32_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || c == 0x3000 || c == 0x061C ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

// A build with just one of the two libraries reports false, although the code below still uses
// that one.
bool HasComplexShaping() {
#if BW_HAVE_HARFBUZZ && BW_HAVE_FRIBIDI
    return true;
#else
    return false;
#endif
}

namespace {

void Levels(std::u32string_view text, bool rightToLeft, ShapedParagraph& out) {
    // Set first, so the early returns below leave a valid result with one direction throughout.
    out.Levels.assign(text.size(), rightToLeft ? 1 : 0);
    out.RightToLeft = rightToLeft;
#if BW_HAVE_FRIBIDI
    if (text.empty()) return;
    const auto n = FriBidiStrIndex(text.size());
    std::vector<FriBidiChar> chars(text.begin(), text.end());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    // Reads the types filled in by the call above, so the order matters.
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    // Weak: the first strong character decides, the UI's direction otherwise.
    FriBidiParType base = rightToLeft ? FRIBIDI_PAR_WRTL : FRIBIDI_PAR_WLTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0)
        return; // out of memory: one direction for all
    // The call replaced the weak hint in base with the direction it resolved.
    out.RightToLeft = FRIBIDI_IS_RTL(base);
    for (size_t i = 0; i < text.size(); ++i) out.Levels[i] = uint8_t(levels[i]);
#endif
}

// The character drawn for c in a right-to-left run: its mirror image where it
// has one (brackets, arrows, guillemets), as HarfBuzz draws them.
char32_t Mirrored(char32_t c) {
#if BW_HAVE_FRIBIDI
    FriBidiChar mirror = 0;
    if (fribidi_get_mirror_char(FriBidiChar(c), &mirror)) return char32_t(mirror);
    return c;
#else
    // Each pair is listed once and looked up both ways.
    static constexpr std::pair<char32_t, char32_t> pairs[] = {
        {U'(', U')'}, {U'<', U'>'}, {U'[', U']'}, {U'{', U'}'}, {U'\u00AB', U'\u00BB'}, {U'\u2039', U'\u203A'}};
    for (const auto& [a, b] : pairs) {
        if (c == a) return b;
        if (c == b) return a;
    }
    return c;
#endif
}

// One glyph per character, kerned pairs: the shaping of a build without HarfBuzz.
void MapDirect(const Font& font, std::u32string_view text, ShapedRun& run) {
    int previous = 0;
    const bool rightToLeft = run.Level % 2 == 1;
    for (uint32_t i = run.Begin; i < run.End; ++i) {
        // A tab borrows the space glyph.
        const char32_t c = text[i] == U'\t' ? U' ' : rightToLeft ? Mirrored(text[i]) : text[i];
        const int glyph = font.GlyphIndex(c);
        float advance = font.GetGlyph(glyph).Advance;
        // The pair's kerning goes on the later character's advance; the first in the run has no
        // predecessor.
        if (i > run.Begin) advance += font.Kerning(previous, glyph);
        run.Glyphs.push_back({.GlyphIndex = glyph, .Cluster = i, .Advance = advance});
        previous = glyph;
    }
    // The loop runs in logical order so kerning sees neighbours as written; a right-to-left run is
    // then turned into visual order.
    if (run.Level % 2 == 1) std::reverse(run.Glyphs.begin(), run.Glyphs.end());
}

#if BW_HAVE_HARFBUZZ
void Shape(const Font& font, std::u32string_view text, ShapedRun& run) {
    hb_font_t* hb = font.ShapingFont();
    if (!hb) {
        MapDirect(font, text, run);
        return;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole paragraph is the context (joining across a run's ends); the
    // clusters come out as indices into it.
    std::vector<uint32_t> chars(text.begin(), text.end());
    // Replaced one for one, so cluster indices still match the paragraph's text.
    for (uint32_t& c : chars)
        if (c == U'\t') c = U' ';
    hb_buffer_add_utf32(buffer, chars.data(), int(chars.size()), run.Begin, int(run.End - run.Begin));
    hb_buffer_set_direction(buffer, run.Level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Marks start with a cluster of their own instead of sharing their base's. Where shaping
    // merges characters, as in a ligature, the later ones receive no glyph and keep advance 0.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    // Fills in script and language from the text, so it must follow the add; the direction set
    // above is kept.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const float em = font.EmScale();
    run.Glyphs.reserve(count);
    // After shaping, codepoint holds a glyph index, not a character. HarfBuzz returns
    // right-to-left runs in visual order, so nothing is reversed here.
    for (unsigned g = 0; g < count; ++g)
        run.Glyphs.push_back({.GlyphIndex = int(info[g].codepoint),
                              .Cluster = info[g].cluster,
                              .Advance = float(pos[g].x_advance) * em,
                              .Offset = Vec2(float(pos[g].x_offset), float(pos[g].y_offset)) * em});
    // info and pos point into the buffer, so it is released after the copy.
    hb_buffer_destroy(buffer);
}
#else
void Shape(const Font& font, std::u32string_view text, ShapedRun& run) { MapDirect(font, text, run); }
#endif

} // namespace

ShapedParagraph ShapeParagraph(const Font& font, std::u32string_view text, bool rightToLeft) {
    ShapedParagraph out;
    Levels(text, rightToLeft, out);
    out.Advances.assign(text.size(), 0.0f);
    // Levels 0 0 1 1 0 give the runs [0, 2), [2, 4) and [4, 5). Empty text gives no runs.
    for (uint32_t begin = 0; begin < text.size();) {
        uint32_t end = begin + 1;
        while (end < text.size() && out.Levels[end] == out.Levels[begin]) ++end;
        ShapedRun run{.Begin = begin, .End = end, .Level = out.Levels[begin], .Glyphs = {}};
        Shape(font, text, run);
        for (const ShapedGlyph& g : run.Glyphs) {
            // Adds up, since one cluster can yield several glyphs: 0.5 and 0.1 make 0.6 on its
            // first character.
            if (g.Cluster >= begin && g.Cluster < end) out.Advances[g.Cluster] += g.Advance;
            if (g.GlyphIndex == 0 && g.Cluster < text.size() && !IsInvisibleCharacter(text[g.Cluster]))
                ++out.MissingGlyphs;
        }
        out.Runs.push_back(std::move(run));
        begin = end;
    }
    return out;
}

} // namespace bw
