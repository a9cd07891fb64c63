/*
 * Checks the structure of a TrueType file held in memory before stb_truetype reads it, and reports
 * whether its kerning pairs can be used. CheckTrueTypeFont first proves that every table in the
 * directory lies inside the file, then checks the character map, the metrics and each glyph
 * outline. The helpers return a Fault, empty when all is well, and its text ends up in an error
 * that names the file. The order matters: reads are unchecked, so each step relies on bounds
 * proved by an earlier one.
 */
#include "platform/ui/TtfCheck.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace bw {
namespace {

// Zero length also stands for a table the font does not have, so the minimum-length tests catch
// absent tables too.
struct Table {
    uint64_t Offset = 0;
    uint64_t Length = 0;
};

// Big-endian reads; callers check bounds with Has() first.
class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader.
    explicit Reader(std::span<const uint8_t> d) : _d(d) {}
    // Subtracts instead of adding, so huge values cannot wrap. In 100 bytes, offset 90 with length
    // 20 fails because 20 > 10.
    bool Has(uint64_t offset, uint64_t length) const { return offset <= _d.size() && length <= _d.size() - offset; }
    uint8_t U8(uint64_t o) const { return _d[o]; }
    uint16_t U16(uint64_t o) const { return uint16_t(_d[o] << 8 | _d[o + 1]); }
    int16_t I16(uint64_t o) const { return int16_t(U16(o)); }
    uint32_t U32(uint64_t o) const {
        return uint32_t(_d[o]) << 24 | uint32_t(_d[o + 1]) << 16 | uint32_t(_d[o + 2]) << 8 | _d[o + 3];
    }

private:
    std::span<const uint8_t> _d;
};

using Fault = std::optional<std::string>;

// Packs four characters in the order U32 reads them, so tags compare as integers: "head" is
// 0x68656164. t needs at least four characters.
uint32_t Tag(const char* t) {
    return uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | uint32_t(t[3]);
}

// Format 4: the binary search of stb_truetype reads the segment arrays as the
// header's search fields direct, and a glyph-id array through idRangeOffset.
Fault CheckCmapFormat4(const Reader& r, uint64_t at, uint64_t length) {
    if (length < 16) return "a character map segment table is cut short";
    // The field holds twice the number of segments.
    uint16_t segX2 = r.U16(at + 6);
    uint32_t segs = segX2 / 2u;
    // 14 bytes of header, 2 of padding and four 2-byte arrays: two segments need 32 bytes.
    if (segs == 0 || uint64_t(16) + uint64_t(segs) * 8 > length) return "a character map segment list is cut short";
    // Both fields are byte distances, halved here into segments. Five segments normally give 4 and
    // 1, whose sum just reaches the end; a larger sum would let the search read past the array.
    uint32_t searchRange = r.U16(at + 8) >> 1, rangeShift = r.U16(at + 12) >> 1;
    if (searchRange + rangeShift > segs) return "the character map search fields do not match its segments";
    // The starts follow the ends and two bytes of padding; the array of deltas lies between the
    // starts and the range offsets, hence 4 bytes per segment.
    uint64_t ends = at + 14, starts = ends + uint64_t(segs) * 2 + 2, rangeOffsets = starts + uint64_t(segs) * 4;
    for (uint32_t i = 0; i < segs; ++i) {
        uint16_t end = r.U16(ends + i * 2), start = r.U16(starts + i * 2);
        uint16_t offset = r.U16(rangeOffsets + i * 2);
        // Offset 0 means the glyph comes from the delta alone, and a segment with start above end
        // matches no character; neither reads the glyph-id array.
        if (offset == 0 || start > end) continue;
        // The offset counts from its own position in the file. The segment's last character reads
        // furthest, so testing it covers the others: for 65 to 90 it lies 50 bytes past the first.
        uint64_t last = rangeOffsets + i * 2 + offset + uint64_t(end - start) * 2;
        if (!r.Has(last, 2)) return "a character map range points outside the file";
    }
    return std::nullopt;
}

Fault CheckCmapSubtable(const Reader& r, uint64_t at) {
    if (!r.Has(at, 4)) return "a character map subtable lies outside the file";
    uint16_t format = r.U16(at);
    switch (format) {
    case 0:
        // A declared length below 6 is raised to the 6-byte header.
        return r.Has(at, std::max<uint64_t>(r.U16(at + 2), 6)) ? Fault()
                                                               : Fault("a character map subtable is cut short");
    case 4: {
        uint64_t length = r.U16(at + 2);
        if (!r.Has(at, length)) return "a character map subtable is cut short";
        return CheckCmapFormat4(r, at, length);
    }
    case 6:
        // The 10-byte header must be present before its count can be read; 2 bytes per character
        // follow.
        if (!r.Has(at, 10) || !r.Has(at + 10, uint64_t(r.U16(at + 8)) * 2))
            return "a character map subtable is cut short";
        return std::nullopt;
    case 12:
    case 13:
        // Groups take 12 bytes each. The product is formed in 64 bits, where a 32-bit count cannot
        // overflow it.
        if (!r.Has(at, 16) || !r.Has(at + 16, uint64_t(r.U32(at + 12)) * 12))
            return "a character map group list is cut short";
        return std::nullopt;
    default: return "character map format " + std::to_string(format) + " is not supported";
    }
}

// Checks every subtable stb_truetype may choose (Unicode, or Windows BMP/full).
Fault CheckCmap(const Reader& r, Table cmap) {
    if (cmap.Length < 4) return "no usable character map";
    uint16_t count = r.U16(cmap.Offset + 2);
    if (uint64_t(4) + uint64_t(count) * 8 > cmap.Length) return "the character map directory is cut short";
    bool usable = false;
    for (uint16_t i = 0; i < count; ++i) {
        uint64_t rec = cmap.Offset + 4 + uint64_t(i) * 8;
        uint16_t platform = r.U16(rec), encoding = r.U16(rec + 2);
        bool chosen = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        // Subtables that would not be chosen are skipped, so damage there does not reject the
        // font; damage in any eligible one does, even if another is fine.
        if (!chosen) continue;
        // Subtable offsets count from the start of the character map table.
        if (Fault f = CheckCmapSubtable(r, cmap.Offset + r.U32(rec + 4))) return f;
        usable = true;
    }
    if (!usable) return "no Unicode character map";
    return std::nullopt;
}

// A simple outline: contour ends, instructions, flags and coordinates fit.
Fault CheckSimpleGlyph(const Reader& r, uint64_t at, uint64_t length, int contours) {
    // p is relative to the glyph: a 10-byte header, 2 bytes per contour end, then the length of
    // the instructions.
    uint64_t p = 10 + uint64_t(contours) * 2;
    if (p + 2 > length) return "cut short";
    // Starts at -1 so the first contour may end at point 0; ends must then rise strictly.
    int previous = -1;
    for (int c = 0; c < contours; ++c) {
        int end = r.U16(at + 10 + uint64_t(c) * 2);
        if (end <= previous) return "has contours out of order";
        previous = end;
    }
    // The last contour end is the highest point index: ends 3 and 7 mean 8 points. With no
    // contours, -1 wraps round to 0 points.
    uint64_t points = uint64_t(previous) + 1;
    // Skips the instructions. p may now lie past the end; the tests below catch that before the
    // next read.
    p += 2 + r.U16(at + p);
    std::vector<uint8_t> flags;
    flags.reserve(points);
    while (flags.size() < points) {
        if (p >= length) return "cut short";
        uint8_t f = r.U8(at + p++);
        size_t repeat = 1;
        // Bit 8 says the next byte holds extra repeats: a count of 3 stands for four points.
        // Repeats beyond the point count are dropped.
        if (f & 8) {
            if (p >= length) return "cut short";
            repeat += r.U8(at + p++);
        }
        for (size_t k = 0; k < repeat && flags.size() < points; ++k) flags.push_back(f);
    }
    uint64_t coords = 0;
    for (uint8_t f : flags) {
        // Bit 2 means a one-byte x; without it, bit 16 means x is unchanged and takes no bytes,
        // otherwise it takes two. Bits 4 and 32 do the same for y, so flag 0x12 needs 1 + 2 = 3
        // bytes.
        coords += (f & 2) ? 1 : (f & 16) ? 0 : 2;
        coords += (f & 4) ? 1 : (f & 32) ? 0 : 2;
    }
    if (p + coords > length) return "cut short";
    return std::nullopt;
}

// A composite outline: component records fit, use offsets stb_truetype reads
// (x/y values, not point matching) and name existing glyphs.
Fault CheckCompositeGlyph(const Reader& r, uint64_t at, uint64_t length, uint32_t numGlyphs,
                          std::vector<uint32_t>& parts) {
    uint64_t p = 10;
    for (bool more = true; more;) {
        if (p + 4 > length) return "cut short";
        uint16_t flags = r.U16(at + p);
        uint16_t glyph = r.U16(at + p + 2);
        p += 4;
        if (!(flags & 2)) return "places a component by point matching, which is not supported";
        // The second limit makes 32767 the highest component index accepted.
        if (glyph >= numGlyphs || glyph >= 0x8000) return "names a missing glyph";
        // Two offsets follow, as words (4 bytes) or as bytes (2).
        p += (flags & 1) ? 4 : 2;
        // An optional transform: one scale, separate x and y scales, or a 2x2 matrix, at 2 bytes a
        // value.
        p += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
        if (p > length) return "cut short";
        parts.push_back(glyph);
        // Bit 32 announces another component. Each record takes at least 6 bytes, so the length
        // test ends the loop.
        more = flags & 32;
    }
    return std::nullopt;
}

// Composite glyphs are drawn recursively: a cycle would never end.
Fault CheckCompositeCycles(const std::vector<std::vector<uint32_t>>& parts) {
    // Open glyphs are on the path being walked; Done ones have been followed to the end without
    // finding a cycle.
    enum : uint8_t { Unseen, Open, Done };
    std::vector<uint8_t> state(parts.size(), Unseen);
    for (uint32_t root = 0; root < parts.size(); ++root) {
        if (state[root] != Unseen || parts[root].empty()) continue;
        // An explicit stack of glyph and next component, so deeply nested glyphs do not use up the
        // call stack.
        std::vector<std::pair<uint32_t, size_t>> stack{{root, 0}};
        state[root] = Open;
        while (!stack.empty()) {
            auto& [g, next] = stack.back();
            if (next == parts[g].size()) {
                state[g] = Done;
                stack.pop_back();
                continue;
            }
            // Moves next on before the push, which may reallocate the stack and invalidate both
            // references. Child indices are in range because CheckCompositeGlyph rejected the
            // others.
            uint32_t child = parts[g][next++];
            // If 5 uses 7 and 7 uses 5, the walk from 5 meets 5 again while it is Open. A Done
            // child is skipped, so a shared component is walked once.
            if (state[child] == Open) return "glyph " + std::to_string(child) + " contains itself";
            if (state[child] == Unseen) {
                state[child] = Open;
                stack.push_back({child, 0});
            }
        }
    }
    return std::nullopt;
}

Fault CheckGlyphs(const Reader& r, Table head, Table loca, Table glyf, uint32_t numGlyphs) {
    int16_t locaFormat = r.I16(head.Offset + 50);
    if (locaFormat != 0 && locaFormat != 1) return "unknown glyph index format";
    uint64_t entry = locaFormat == 0 ? 2 : 4;
    // One entry more than there are glyphs, because a glyph ends where the next begins: 100 glyphs
    // with 2-byte entries need 202 bytes.
    if (uint64_t(numGlyphs + 1) * entry > loca.Length) return "the glyph index is cut short";
    auto offsetOf = [&](uint32_t g) {
        uint64_t at = loca.Offset + g * entry;
        // The short format stores half the offset.
        return locaFormat == 0 ? uint64_t(r.U16(at)) * 2 : uint64_t(r.U32(at));
    };
    std::vector<std::vector<uint32_t>> parts(numGlyphs);
    for (uint32_t g = 0; g < numGlyphs; ++g) {
        uint64_t begin = offsetOf(g), end = offsetOf(g + 1);
        if (end < begin || end > glyf.Length) return "glyph " + std::to_string(g) + " lies outside the outline table";
        uint64_t length = end - begin;
        // An empty range is valid: a glyph without an outline, such as a space.
        if (length == 0) continue;
        if (length < 10) return "glyph " + std::to_string(g) + " is cut short";
        uint64_t at = glyf.Offset + begin;
        // A negative contour count marks a composite glyph.
        int contours = r.I16(at);
        Fault f = contours >= 0 ? CheckSimpleGlyph(r, at, length, contours)
                                : CheckCompositeGlyph(r, at, length, numGlyphs, parts[g]);
        if (f) return "glyph " + std::to_string(g) + " " + *f;
    }
    // Needs the components of all glyphs, so it comes after the loop.
    return CheckCompositeCycles(parts);
}

// stb_truetype reads the first 'kern' subtable's pairs by binary search.
bool KernUsable(const Reader& r, Table kern) {
    // A 4-byte table header and a 14-byte subtable header. A font without the table ends here with
    // false, which is not an error.
    if (kern.Length < 18) return false;
    if (r.U16(kern.Offset + 2) < 1 || r.U16(kern.Offset + 8) != 1) return false;
    // Pairs take 6 bytes: 10 pairs need 78 bytes in all.
    return uint64_t(18) + uint64_t(r.U16(kern.Offset + 10)) * 6 <= kern.Length;
}

} // namespace

Result<TtfFacts> CheckTrueTypeFont(std::span<const uint8_t> data, const std::string& relPath) {
    auto bad = [&](const std::string& what) {
        return MakeError(ErrorCode::ParseError, relPath + ": not a usable TrueType font: " + what);
    };
    Reader r(data);
    if (!r.Has(0, 12)) return bad("the file is too short");
    uint32_t version = r.U32(0);
    if (version == Tag("OTTO")) return bad("CFF outlines are not supported (use a TrueType font)");
    if (version != 0x00010000 && version != Tag("true"))
        return bad("unknown font signature (collections are not supported)");
    uint16_t numTables = r.U16(4);
    if (numTables == 0 || !r.Has(12, uint64_t(numTables) * 16)) return bad("the table directory is cut short");

    Table head, hhea, hmtx, maxp, cmap, loca, glyf, kern;
    for (uint16_t i = 0; i < numTables; ++i) {
        uint64_t rec = 12 + uint64_t(i) * 16;
        uint32_t tag = r.U32(rec);
        Table t{r.U32(rec + 8), r.U32(rec + 12)};
        // Applies to tables the code does not otherwise use as well. The later checks rely on it
        // when they test only against a table's length.
        if (!r.Has(t.Offset, t.Length)) return bad("a table lies outside the file (truncated?)");
        // If a tag occurs twice, the later record wins.
        if (tag == Tag("head")) head = t;
        else if (tag == Tag("hhea")) hhea = t;
        else if (tag == Tag("hmtx")) hmtx = t;
        else if (tag == Tag("maxp")) maxp = t;
        else if (tag == Tag("cmap")) cmap = t;
        else if (tag == Tag("loca")) loca = t;
        else if (tag == Tag("glyf")) glyf = t;
        else if (tag == Tag("kern")) kern = t;
    }
    if (head.Length < 54) return bad("no usable 'head' table");
    uint16_t unitsPerEm = r.U16(head.Offset + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384) return bad("units per em out of range");
    if (hhea.Length < 36) return bad("no usable 'hhea' table");
    if (maxp.Length < 6) return bad("no usable 'maxp' table");
    if (glyf.Length == 0 || loca.Length == 0) return bad("no TrueType outlines ('glyf' and 'loca')");
    if (Fault f = CheckCmap(r, cmap)) return bad(*f);

    // A 16-bit count, so numGlyphs + 1 cannot wrap in CheckGlyphs.
    uint32_t numGlyphs = r.U16(maxp.Offset + 4);
    uint32_t numHMetrics = r.U16(hhea.Offset + 34);
    if (numGlyphs == 0) return bad("no glyphs");
    if (numHMetrics == 0 || uint64_t(numHMetrics) * 4 > hmtx.Length) return bad("the horizontal metrics are cut short");
    // Glyphs beyond the full 4-byte metrics have just a 2-byte side bearing: 3 metrics for 10
    // glyphs need 12 + 14 = 26 bytes.
    if (numHMetrics < numGlyphs && uint64_t(numHMetrics) * 4 + uint64_t(numGlyphs - numHMetrics) * 2 > hmtx.Length)
        return bad("the horizontal metrics are cut short");
    if (Fault f = CheckGlyphs(r, head, loca, glyf, numGlyphs)) return bad(*f);

    // An unusable kerning table does not reject the font; the caller is told through the flag.
    return TtfFacts{.KernUsable = KernUsable(r, kern)};
}

} // namespace bw
