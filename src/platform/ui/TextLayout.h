// TextLayout: places the glyphs of a UTF-8 string in a rectangle: shaped runs
// in both directions (TextShaper.h), line breaks at spaces (or inside a word
// too long for a line), explicit "\n" breaks, each line's runs in visual
// order, left/centre/right and top/middle/bottom alignment. Positions are in
// the rectangle's units (canvas units), relative to its lower-left corner, so
// a layout stays valid while the rectangle moves. Pure CPU; runs headless.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Reflect.h"
#include "platform/ui/UiGeometry.h"

namespace bw {

class Font;

enum class TextAlignX { Left, Center, Right };
enum class TextAlignY { Top, Middle, Bottom };
std::span<const EnumName<TextAlignX>> EnumNames(TextAlignX);
std::span<const EnumName<TextAlignY>> EnumNames(TextAlignY);

// Decodes UTF-8; each malformed sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

struct TextStyle {
    float Size = 48.0f;       // font size: pixels per em (canvas units)
    float LineSpacing = 1.0f; // multiplies the font's line height
    TextAlignX AlignX = TextAlignX::Center;
    TextAlignY AlignY = TextAlignY::Middle;
    bool Wrap = true;         // break lines to the rectangle's width
    bool RightToLeft = false; // direction of a paragraph its characters leave open
};

struct PlacedGlyph {
    int GlyphIndex = 0;
    UiRect Box; // the glyph's distance-field bitmap box (canvas units, rectangle-relative)
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> Glyphs; // glyphs with a bitmap, in reading order
    int LineCount = 0;
    float WidestLine = 0.0f;  // canvas units
    float BlockHeight = 0.0f; // from the first line's ascent to the last line's descent
    int MissingGlyphs = 0;    // visible characters the font has no glyph for
    bool BrokeWord = false;   // a word too long for a line was broken inside
    // Whether the text fits the size it was laid out in.
    bool Fits(Vec2 size) const { return WidestLine <= size.x + 0.01f && BlockHeight <= size.y + 0.01f; }
};

// Lays text out in a rectangle of the given size (canvas units).
TextLayoutResult LayoutText(const Font& font, std::u32string_view text, const TextStyle& style, Vec2 size);

} // namespace bw
