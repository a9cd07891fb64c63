// Font: a TrueType font asset (".ttf") for UI text: glyph lookup by code
// point, metrics, pair kerning and signed-distance-field glyph bitmaps.
// Every glyph is rendered once as a distance field at SdfBaseSize pixels per
// em; text of any size is drawn from that one bitmap (scaled, sharp edges,
// and outlines by moving the edge threshold). Metrics are in em (multiply by
// the font size in pixels). The file's bytes are checked (TtfCheck.h) before
// stb_truetype reads them, so a damaged font fails to load instead of crashing.
// A font file is mapped, not copied (MappedFile.h): stb_truetype and HarfBuzz
// read the mapping in place, so only the tables and glyphs used are resident.
// Main thread only (the glyph caches are not locked).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/MappedFile.h"
#include "platform/core/Math.h"
#include "platform/core/Result.h"

struct hb_font_t;

namespace bw {

class Font : public Asset {
public:
    static constexpr float SdfBaseSize = 48.0f;      // pixels per em of the distance-field bitmaps
    static constexpr int SdfPadding = 8;             // pixels of distance field around each outline
    static constexpr int SdfOnEdge = 128;            // bitmap value on the outline (0..255)
    static constexpr float SdfValuePerPixel = 16.0f; // bitmap value change per pixel of distance

    struct Glyph {
        float Advance = 0.0f; // pen advance (em)
        Vec2 BoxMin{0.0f};    // bitmap box relative to the pen on the baseline, y up (em)
        Vec2 BoxMax{0.0f};
        int BitmapWidth = 0; // distance-field bitmap size (px); 0 for blank glyphs
        int BitmapHeight = 0;
        bool HasBitmap() const { return BitmapWidth > 0 && BitmapHeight > 0; }
    };

    ~Font() override;

    // Loads a font file, mapped read-only where the build can (read otherwise); a
    // missing, damaged or unsupported file fails with FileNotFound, InvalidValue
    // (not a regular file, too large), Io or ParseError naming relPath.
    static Result<std::shared_ptr<Font>> Load(const std::filesystem::path& file, const std::string& relPath);
    // A font from bytes already in memory (relPath names it in errors).
    static Result<std::shared_ptr<Font>> FromBytes(std::vector<uint8_t> bytes, const std::string& relPath);

    // Unique for the process (atlas keys), never reused.
    uint32_t Id() const { return _id; }
    // The glyph of a code point; 0 (the font's missing-glyph box) when absent.
    int GlyphIndex(char32_t codePoint) const;
    // Metrics of a glyph by index (cached).
    const Glyph& GetGlyph(int glyphIndex) const;
    // Extra advance between two glyphs (em, usually negative).
    float Kerning(int left, int right) const;
    float Ascent() const { return _ascent; }   // em above the baseline
    float Descent() const { return _descent; } // em below the baseline (negative)
    float LineGap() const { return _lineGap; } // em between lines
    // Distance from one baseline to the next (em).
    float LineHeight() const { return _ascent - _descent + _lineGap; }
    // The HarfBuzz font over the same bytes (null in a build without HarfBuzz);
    // its scale is one unit per font unit, so multiply its positions by EmScale().
    hb_font_t* ShapingFont() const;
    // Em per font unit.
    float EmScale() const { return _emScale; }
    // The distance-field bitmap of a glyph: BitmapWidth x BitmapHeight bytes, top row first.
    std::vector<uint8_t> RenderSdf(int glyphIndex) const;

private:
    struct Face;
    Font() = default;
    // Checks Data() and sets the font up over it.
    static Result<std::shared_ptr<Font>> Open(std::shared_ptr<Font> font, const std::string& relPath);
    // The font's bytes: the file's mapping, or the bytes given or read into _bytes.
    std::span<const uint8_t> Data() const {
        return _mapping.Empty() ? std::span<const uint8_t>(_bytes) : _mapping.Bytes();
    }

    // The bytes _face reads in place (so it is declared after them and goes first).
    MappedFile _mapping;
    std::vector<uint8_t> _bytes;
    std::unique_ptr<Face> _face;
    uint32_t _id = 0;
    int _glyphCount = 0;
    float _emScale = 0.0f; // font units to em
    float _ascent = 0.0f, _descent = 0.0f, _lineGap = 0.0f;
    mutable std::unordered_map<int, Glyph> _glyphs;
    mutable std::unordered_map<uint64_t, float> _kerning;
    mutable std::unordered_map<char32_t, int> _codePoints;
};

// Registers the ".ttf" loader on an engine's assets, and the system's fonts
// (SystemFonts.h) for the fonts the assets folder does not hold.
void RegisterFontLoader(Assets& assets);

} // namespace bw
