// GlyphAtlas: one 8-bit texture image holding the distance-field bitmaps of
// every glyph the UI has drawn, of every font, packed in shelves. A glyph is
// rendered and packed the first time it is asked for; when the image is full
// it grows in height (existing glyphs keep their pixel places, so only texture
// coordinates, computed from the current size, change) up to MaxHeight, after
// which new glyphs are left out with one warning. CPU only: the UI renderer
// uploads the rows that changed.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/ui/UiGeometry.h"

namespace bw {

class Font;

class GlyphAtlas {
public:
    struct Slot {
        int X = 0, Y = 0, Width = 0, Height = 0; // pixels; row 0 is the first row of the image
    };

    explicit GlyphAtlas(int width = 1024, int height = 512, int maxHeight = 4096);

    // The slot of a glyph, rendering and packing it on first use; null for a
    // glyph without a bitmap or when the atlas is full.
    const Slot* Find(const Font& font, int glyphIndex);
    // Texture coordinates of a slot at the current size (u right, v down the rows).
    UiRect Uv(const Slot& slot) const;

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<uint8_t>& Pixels() const { return _pixels; }
    // Bumped whenever the image grows (the texture must be remade).
    uint32_t SizeVersion() const { return _sizeVersion; }
    // Rows written since the last call, [first, end); false when none.
    bool TakeDirtyRows(int& first, int& end);
    int GlyphCount() const { return int(_slots.size()); }

private:
    int _width, _height, _maxHeight;
    std::vector<uint8_t> _pixels;
    std::unordered_map<uint64_t, Slot> _slots;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    int _dirtyFirst = 0, _dirtyEnd = 0;
    uint32_t _sizeVersion = 1;
    bool _warnedFull = false;

    bool Place(int w, int h, Slot& out);
};

} // namespace bw
