// TextShaper: turns one paragraph of text (no line breaks) into positioned
// glyphs. The bidirectional algorithm (FriBidi) splits the paragraph into runs
// of one direction; HarfBuzz shapes each run with the font's own rules
// (Arabic joining forms and ligatures, marks, kerning, mirrored brackets in
// right-to-left runs). Without those libraries (a build that lacks them) each
// character maps to its glyph (mirrored in a right-to-left run), with pair
// kerning. Positions are in em. Pure CPU; runs headless. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace bw {

class Font;

struct ShapedGlyph {
    int GlyphIndex = 0;
    uint32_t Cluster = 0; // index of the first character of the glyph's cluster
    float Advance = 0.0f; // pen advance (em)
    Vec2 Offset{0.0f};    // from the pen (em, y up)
};

// Characters [Begin, End) of one embedding level; glyphs in visual order
// (left to right), as they are drawn.
struct ShapedRun {
    uint32_t Begin = 0, End = 0;
    uint8_t Level = 0; // odd: right to left
    std::vector<ShapedGlyph> Glyphs;
};

struct ShapedParagraph {
    std::vector<ShapedRun> Runs; // in logical order
    std::vector<float> Advances; // per character: the advance of the cluster it starts (em), else 0
    std::vector<uint8_t> Levels; // per character
    bool RightToLeft = false;    // the paragraph's resolved direction
    int MissingGlyphs = 0;       // visible characters the font has no glyph for
};

// Shapes a paragraph. rightToLeft is the direction of a paragraph whose
// characters do not decide it (digits, symbols); otherwise its first strong
// character does.
ShapedParagraph ShapeParagraph(const Font& font, std::u32string_view text, bool rightToLeft);

// Whether this build shapes with HarfBuzz and reorders with FriBidi.
bool HasComplexShaping();

// Whether a character draws nothing by nature (spaces, controls, joiners,
// direction marks): no glyph is not a missing glyph for it.
bool IsInvisibleCharacter(char32_t c);

} // namespace bw
