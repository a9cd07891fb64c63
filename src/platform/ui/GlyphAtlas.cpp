/*
 * Packs glyph bitmaps left to right into horizontal shelves of one image and remembers where each
 * one landed. Find looks a glyph up by font and index; on a miss it has Place reserve a spot,
 * copies the rendered bitmap in and widens the dirty row range, which TakeDirtyRows hands over and
 * clears.
 */
#include "platform/ui/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/ui/Font.h"

namespace bw {

namespace {
constexpr int Gap = 1; // empty pixels between glyphs, so bilinear samples stay inside one glyph
} // namespace

GlyphAtlas::GlyphAtlas(int width, int height, int maxHeight)
    : _width(width), _height(height), _maxHeight(std::max(maxHeight, height)),
      _pixels(size_t(width) * size_t(height), 0) {}

bool GlyphAtlas::Place(int w, int h, Slot& out) {
    if (w + Gap > _width) return false;
    // With a width of 1024, a glyph 40 wide at _shelfX 990 would need 1031 columns, so it opens a
    // shelf below the tallest glyph of this one.
    if (_shelfX + w + Gap > _width) { // next shelf
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    // Only the height doubles (512, 1024, 2048, 4096 by default): with the width fixed, a pixel's
    // offset stays the same and resize just appends zeroed rows.
    while (_shelfY + h + Gap > _height) {
        if (_height * 2 > _maxHeight) return false;
        _height *= 2;
        _pixels.resize(size_t(_width) * size_t(_height), 0);
        ++_sizeVersion;
    }
    out = Slot{_shelfX, _shelfY, w, h};
    _shelfX += w + Gap;
    _shelfHeight = std::max(_shelfHeight, h + Gap);
    return true;
}

const GlyphAtlas::Slot* GlyphAtlas::Find(const Font& font, int glyphIndex) {
    // The cast to 32 bits keeps a negative index from sign-extending over the font id in the upper
    // half.
    uint64_t key = uint64_t(font.Id()) << 32 | uint32_t(glyphIndex);
    if (auto it = _slots.find(key); it != _slots.end()) return it->second.Width > 0 ? &it->second : nullptr;
    const Font::Glyph& g = font.GetGlyph(glyphIndex);
    Slot slot;
    if (g.HasBitmap() && !Place(g.BitmapWidth, g.BitmapHeight, slot)) {
        if (!_warnedFull) {
            Log::Warning("UI glyph atlas is full (" + std::to_string(_width) + " x " + std::to_string(_height) +
                         "); further characters are not drawn");
            _warnedFull = true;
        }
        return nullptr; // not remembered: a later frame may not need the space either
    }
    if (g.HasBitmap()) {
        std::vector<uint8_t> sdf = font.RenderSdf(glyphIndex);
        for (int y = 0; y < slot.Height; ++y)
            std::memcpy(&_pixels[size_t(slot.Y + y) * size_t(_width) + size_t(slot.X)],
                        &sdf[size_t(y) * size_t(slot.Width)], size_t(slot.Width));
        // An empty range is replaced, not merged, or its 0 would drag the range up to the first
        // row.
        if (_dirtyEnd == _dirtyFirst) {
            _dirtyFirst = slot.Y;
            _dirtyEnd = slot.Y + slot.Height;
        } else {
            _dirtyFirst = std::min(_dirtyFirst, slot.Y);
            _dirtyEnd = std::max(_dirtyEnd, slot.Y + slot.Height);
        }
    }
    // A blank glyph is stored with width 0, so later calls return null without asking the font
    // again. The map keeps its elements in place when it rehashes, so slot pointers already
    // returned stay valid.
    auto it = _slots.emplace(key, slot).first;
    return it->second.Width > 0 ? &it->second : nullptr;
}

UiRect GlyphAtlas::Uv(const Slot& s) const {
    const Vec2 size{float(_width), float(_height)};
    return UiRect{Vec2(float(s.X), float(s.Y)) / size, Vec2(float(s.X + s.Width), float(s.Y + s.Height)) / size};
}

bool GlyphAtlas::TakeDirtyRows(int& first, int& end) {
    if (_dirtyEnd <= _dirtyFirst) return false;
    first = _dirtyFirst;
    end = _dirtyEnd;
    _dirtyFirst = _dirtyEnd = 0;
    return true;
}

} // namespace bw
