/*
 * Decodes UTF-8 and turns a string into positioned glyph boxes. LayoutText splits the text at
 * newlines, has each part shaped, and cuts it into lines by summing the shaper's per-character
 * advances in logical order. The number of lines must be known before the block's height, and so
 * its top edge, can be computed, so placing is a second pass. That pass reorders each line's runs
 * for drawing and moves a pen from left to right. Shaping and breaking work in em; placing
 * multiplies by the font size.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <array>

#include "platform/ui/Font.h"
#include "platform/ui/TextShaper.h"

namespace bw {

std::span<const EnumName<TextAlignX>> EnumNames(TextAlignX) {
    // Static storage, because the returned span still points into the array after the call.
    static constexpr std::array<EnumName<TextAlignX>, 3> names{
        {{"Left", TextAlignX::Left}, {"Center", TextAlignX::Center}, {"Right", TextAlignX::Right}}};
    return names;
}

std::span<const EnumName<TextAlignY>> EnumNames(TextAlignY) {
    static constexpr std::array<EnumName<TextAlignY>, 3> names{
        {{"Top", TextAlignY::Top}, {"Middle", TextAlignY::Middle}, {"Bottom", TextAlignY::Bottom}}};
    return names;
}

// Malformed input costs one U+FFFD and one byte, then decoding resumes at the next byte. A string
// cut after E2 82 therefore gives two U+FFFD.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = uint8_t(s[i]);
        // The leading bits tell how many continuation bytes follow; -1 marks a byte that cannot
        // start a character, such as a stray continuation byte.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + size_t(extra) >= s.size())) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Strips the length marker and keeps the payload bits. E2 82 AC starts as 0x2, becomes
        // 0x82, then 0x20AC.
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = uint8_t(s[i + size_t(k)]);
            if ((c >> 6) != 0x2) {
                ok = false;
                break;
            }
            cp = cp << 6 | (c & 0x3F);
        }
        // Indexed by the number of continuation bytes: the smallest value that needs that length.
        // C0 80 decodes to 0, below 0x80, and is rejected.
        static constexpr char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

namespace {

struct Line {
    size_t Begin = 0, End = 0; // character range in the paragraph, trailing spaces left out
    float Width = 0.0f;        // em
};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Breaks a paragraph (no "\n") into lines of at most maxWidth em, in logical order.
std::vector<Line> BreakLines(const ShapedParagraph& p, std::u32string_view text, float maxWidth, bool wrap,
                             bool& brokeWord) {
    // Trimming trailing spaces keeps them out of the width, so they do not shift a centred or
    // right-aligned line.
    auto finish = [&](size_t begin, size_t end) {
        while (end > begin && IsSpace(text[end - 1])) --end;
        float w = 0.0f;
        for (size_t i = begin; i < end; ++i) w += p.Advances[i];
        return Line{begin, end, w};
    };
    std::vector<Line> lines;
    size_t begin = 0;
    size_t lastSpace = std::u32string_view::npos;
    float width = 0.0f;
    // With advances of 1 and maxWidth 4, "ab cd" overflows at "d" (4 + 1 > 4): [0, 2) is emitted,
    // the line restarts at "c" with width 1, and "d" makes it 2. Spaces never trigger a break, and
    // i > begin lets a single character wider than the line stand alone instead of leaving an
    // empty line before it.
    for (size_t i = 0; i < text.size(); ++i) {
        const float step = p.Advances[i];
        // A character inside a cluster (advance 0) never starts a line.
        if (wrap && !IsSpace(text[i]) && i > begin && step > 0.0f && width + step > maxWidth) {
            if (lastSpace != std::u32string_view::npos && lastSpace >= begin) {
                lines.push_back(finish(begin, lastSpace));
                // The space broken at belongs to neither line.
                begin = lastSpace + 1;
            } else {
                lines.push_back(finish(begin, i));
                begin = i;
                brokeWord = true;
            }
            lastSpace = std::u32string_view::npos;
            width = 0.0f;
            // Characters between the new start and i were measured for the old line, so they are
            // summed again; i itself is added below.
            for (size_t k = begin; k < i; ++k) width += p.Advances[k];
        }
        if (IsSpace(text[i])) lastSpace = i;
        width += step;
    }
    // Runs for empty text too, so there is at least one line per paragraph and "a\n\nb" keeps its
    // blank line.
    lines.push_back(finish(begin, text.size()));
    return lines;
}

// The part of a run that falls on one line. Run points into the ShapedParagraph, which must
// outlive the segment.
struct Segment {
    const ShapedRun* Run = nullptr;
    size_t Begin = 0, End = 0;
};

// The runs of one line in visual order (rule L2 of the bidirectional
// algorithm: from the highest level down to the lowest odd one, reverse every
// stretch at that level or above).
std::vector<Segment> VisualOrder(const ShapedParagraph& p, const Line& line) {
    std::vector<Segment> segments;
    for (const ShapedRun& r : p.Runs) {
        const size_t b = std::max<size_t>(r.Begin, line.Begin), e = std::min<size_t>(r.End, line.End);
        if (b < e) segments.push_back({&r, b, e});
    }
    if (segments.empty()) return segments;
    // With no odd level lowestOdd stays 255, the loop below does not run, and logical order is
    // already visual order.
    uint8_t highest = 0, lowestOdd = 255;
    for (const Segment& s : segments) {
        highest = std::max(highest, s.Run->Level);
        if (s.Run->Level % 2 == 1) lowestOdd = std::min(lowestOdd, s.Run->Level);
    }
    // Runs A B C D at levels 0 1 2 1: level 2 reverses C alone, level 1 reverses B C D, giving A D
    // C B.
    for (int level = highest; level >= int(lowestOdd) && level > 0; --level) {
        for (size_t i = 0; i < segments.size();) {
            if (segments[i].Run->Level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < segments.size() && segments[j].Run->Level >= level) ++j;
            // Swaps whole segments; the glyphs inside a run are already in visual order.
            std::reverse(segments.begin() + std::ptrdiff_t(i), segments.begin() + std::ptrdiff_t(j));
            i = j;
        }
    }
    return segments;
}

} // namespace

TextLayoutResult LayoutText(const Font& font, std::u32string_view text, const TextStyle& style, Vec2 size) {
    TextLayoutResult out;
    // Written as a negation so that a NaN size also returns the empty result.
    if (!(style.Size > 0.0f) || text.empty()) return out;
    const float em = style.Size;

    struct PlacedLine {
        size_t Paragraph = 0;
        Line Range;
    };
    std::vector<ShapedParagraph> paragraphs;
    std::vector<std::u32string_view> paragraphTexts;
    std::vector<PlacedLine> lines;
    for (size_t begin = 0;;) {
        // A missing newline gives npos, clamped to the end of the text. A trailing newline still
        // adds an empty last paragraph.
        const size_t end = std::min(text.find(U'\n', begin), text.size());
        std::u32string_view part = text.substr(begin, end - begin);
        paragraphs.push_back(ShapeParagraph(font, part, style.RightToLeft));
        paragraphTexts.push_back(part);
        out.MissingGlyphs += paragraphs.back().MissingGlyphs;
        for (const Line& l : BreakLines(paragraphs.back(), part, size.x / em, style.Wrap, out.BrokeWord))
            lines.push_back({paragraphs.size() - 1, l});
        if (end >= text.size()) break;
        begin = end + 1;
    }

    const float lineStep = font.LineHeight() * style.LineSpacing * em;
    const float ascent = font.Ascent() * em;
    out.LineCount = int(lines.size());
    // The first line counts from ascent to descent, each further line adds one step. With 110 for
    // the first and a step of 120, three lines make 350.
    out.BlockHeight = (font.Ascent() - font.Descent()) * em + lineStep * float(lines.size() - 1);
    // y points up, so this is the block's upper edge. A block of 350 centred in a height of 400
    // has its top at 375, with 25 left above and below.
    float top = style.AlignY == TextAlignY::Top      ? size.y
                : style.AlignY == TextAlignY::Bottom ? out.BlockHeight
                                                     : (size.y + out.BlockHeight) * 0.5f;
    for (size_t n = 0; n < lines.size(); ++n) {
        const ShapedParagraph& p = paragraphs[lines[n].Paragraph];
        std::u32string_view part = paragraphTexts[lines[n].Paragraph];
        const Line& line = lines[n].Range;
        float width = line.Width * em;
        out.WidestLine = std::max(out.WidestLine, width);
        float x = style.AlignX == TextAlignX::Left    ? 0.0f
                  : style.AlignX == TextAlignX::Right ? size.x - width
                                                      : (size.x - width) * 0.5f;
        float baseline = top - ascent - lineStep * float(n);
        for (const Segment& s : VisualOrder(p, line)) {
            for (const ShapedGlyph& sg : s.Run->Glyphs) {
                // A run may continue over several lines; the cluster decides which of its glyphs
                // belong to this one.
                if (sg.Cluster < s.Begin || sg.Cluster >= s.End) continue;
                const Font::Glyph& g = font.GetGlyph(sg.GlyphIndex);
                const Vec2 pen = Vec2(x, baseline) + sg.Offset * em;
                if (g.HasBitmap() && !IsSpace(part[sg.Cluster]))
                    out.Glyphs.push_back({sg.GlyphIndex, UiRect{pen + g.BoxMin * em, pen + g.BoxMax * em}});
                // Advances for spaces and glyphs without a bitmap too, or the gaps between words
                // would close.
                x += sg.Advance * em;
            }
        }
    }
    return out;
}

} // namespace bw
