#include "platform/ui/TextLayout.h"

#include <array>

#include "platform/ui/Font.h"

namespace bw {

std::span<const EnumName<TextAlignX>> EnumNames(TextAlignX) {
    static constexpr std::array<EnumName<TextAlignX>, 3> names{{
        {"Left", TextAlignX::Left}, {"Center", TextAlignX::Center}, {"Right", TextAlignX::Right}}};
    return names;
}

std::span<const EnumName<TextAlignY>> EnumNames(TextAlignY) {
    static constexpr std::array<EnumName<TextAlignY>, 3> names{{
        {"Top", TextAlignY::Top}, {"Middle", TextAlignY::Middle}, {"Bottom", TextAlignY::Bottom}}};
    return names;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = uint8_t(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + size_t(extra) >= s.size())) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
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
    size_t Begin = 0, End = 0; // code point range, trailing spaces included
    float Width = 0.0f;        // without trailing spaces (em)
};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

class Measurer {
public:
    Measurer(const Font& font, std::u32string_view text) : _font(font), _text(text) {
        _glyphs.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i) _glyphs[i] = text[i] == U'\t' ? font.GlyphIndex(U' ') : font.GlyphIndex(text[i]);
    }
    int Glyph(size_t i) const { return _glyphs[i]; }
    // Advance of character i when it follows character i-1 on the same line (em).
    float Step(size_t i, size_t lineBegin) const {
        float a = _font.GetGlyph(_glyphs[i]).Advance;
        if (i > lineBegin) a += _font.Kerning(_glyphs[i - 1], _glyphs[i]);
        return a;
    }
    float Width(size_t begin, size_t end) const {
        while (end > begin && IsSpace(_text[end - 1])) --end;
        float w = 0.0f;
        for (size_t i = begin; i < end; ++i) w += Step(i, begin);
        return w;
    }

private:
    const Font& _font;
    std::u32string_view _text;
    std::vector<int> _glyphs;
};

std::vector<Line> BreakLines(const Measurer& m, std::u32string_view text, float maxWidth, bool wrap) {
    std::vector<Line> lines;
    size_t begin = 0;
    size_t lastSpace = std::u32string_view::npos;
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == U'\n') {
            lines.push_back({begin, i, m.Width(begin, i)});
            begin = i + 1;
            width = 0.0f;
            lastSpace = std::u32string_view::npos;
            continue;
        }
        float step = m.Step(i, begin);
        if (wrap && !IsSpace(c) && i > begin && width + step > maxWidth) {
            if (lastSpace != std::u32string_view::npos && lastSpace >= begin) {
                lines.push_back({begin, lastSpace, m.Width(begin, lastSpace)});
                begin = lastSpace + 1;
            } else {
                lines.push_back({begin, i, m.Width(begin, i)});
                begin = i;
            }
            lastSpace = std::u32string_view::npos;
            width = 0.0f;
            for (size_t k = begin; k < i; ++k) width += m.Step(k, begin);
            step = m.Step(i, begin);
        }
        if (IsSpace(c)) lastSpace = i;
        width += step;
    }
    lines.push_back({begin, text.size(), m.Width(begin, text.size())});
    return lines;
}

} // namespace

TextLayoutResult LayoutText(const Font& font, std::u32string_view text, const TextStyle& style, Vec2 size) {
    TextLayoutResult out;
    if (!(style.Size > 0.0f) || text.empty()) return out;
    const float em = style.Size;
    Measurer m(font, text);
    std::vector<Line> lines = BreakLines(m, text, size.x / em, style.Wrap);

    const float lineStep = font.LineHeight() * style.LineSpacing * em;
    const float ascent = font.Ascent() * em;
    out.LineCount = int(lines.size());
    out.BlockHeight = (font.Ascent() - font.Descent()) * em + lineStep * float(lines.size() - 1);
    float top = style.AlignY == TextAlignY::Top      ? size.y
                : style.AlignY == TextAlignY::Bottom ? out.BlockHeight
                                                     : (size.y + out.BlockHeight) * 0.5f;
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        float width = line.Width * em;
        out.WidestLine = std::max(out.WidestLine, width);
        float x = style.AlignX == TextAlignX::Left    ? 0.0f
                  : style.AlignX == TextAlignX::Right ? size.x - width
                                                      : (size.x - width) * 0.5f;
        float baseline = top - ascent - lineStep * float(n);
        for (size_t i = line.Begin; i < line.End; ++i) {
            x += i > line.Begin ? font.Kerning(m.Glyph(i - 1), m.Glyph(i)) * em : 0.0f;
            const Font::Glyph& g = font.GetGlyph(m.Glyph(i));
            if (g.HasBitmap() && !IsSpace(text[i]))
                out.Glyphs.push_back({m.Glyph(i), UiRect{Vec2(x, baseline) + g.BoxMin * em, Vec2(x, baseline) + g.BoxMax * em}});
            x += g.Advance * em;
        }
    }
    return out;
}

} // namespace bw
