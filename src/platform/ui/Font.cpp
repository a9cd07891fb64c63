#include "platform/ui/Font.h"

#include <algorithm>

#include <stb_truetype.h>
#if BW_HAVE_HARFBUZZ
#include <hb.h>
#endif

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/ui/SystemFonts.h"
#include "platform/ui/TtfCheck.h"

namespace bw {

struct Font::Face {
    stbtt_fontinfo Info{};
#if BW_HAVE_HARFBUZZ
    hb_font_t* Shaping = nullptr;
    ~Face() {
        if (Shaping) hb_font_destroy(Shaping);
    }
#endif
};

namespace {
uint32_t g_nextFontId = 1;
} // namespace

Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::Load(const std::filesystem::path& file, const std::string& relPath) {
    std::shared_ptr<Font> font(new Font());
    if constexpr (MappedFile::Supported()) {
        // Fonts are a few hundred kilobytes; a huge file is not one of ours.
        Result<MappedFile> mapped = MappedFile::Map(file, relPath, MaxFontFileBytes);
        if (mapped) {
            font->_mapping = std::move(mapped.Value());
            Result<std::shared_ptr<Font>> opened = Open(std::move(font), relPath);
            // The check read every outline; from now on only the tables and the glyphs
            // shown are read, so only those need to stay resident.
            if (opened) opened.Value()->_mapping.DropResident();
            return opened;
        }
        // A file that opens but will not map (a file system without mmap, no address
        // space left) is worth a line; a missing, empty or odd file is not: the read
        // below reports it as for any other file.
        if (mapped.GetError().Code == ErrorCode::Io)
            Log::Warning(mapped.GetError().Message + "; reading the font into memory instead");
    }
    // Read once, straight into the bytes the font keeps.
    Result<std::vector<uint8_t>> read = ReadRegularFileBytes(file, relPath, MaxFontFileBytes);
    if (!read) return read.GetError();
    font->_bytes = std::move(read.Value());
    return Open(std::move(font), relPath);
}

Result<std::shared_ptr<Font>> Font::FromBytes(std::vector<uint8_t> bytes, const std::string& relPath) {
    std::shared_ptr<Font> font(new Font());
    font->_bytes = std::move(bytes);
    return Open(std::move(font), relPath);
}

Result<std::shared_ptr<Font>> Font::Open(std::shared_ptr<Font> font, const std::string& relPath) {
    auto facts = CheckTrueTypeFont(font->Data(), relPath);
    if (!facts) return facts.GetError();
    font->_face = std::make_unique<Face>();
    stbtt_fontinfo& info = font->_face->Info;
    if (!stbtt_InitFont(&info, font->Data().data(), 0))
        return MakeError(ErrorCode::ParseError, relPath + ": not a usable TrueType font: stb_truetype refused it");
    // Pair kerning comes from the checked 'kern' table only: stb_truetype's
    // GPOS reader follows the table's offsets without bounds checks.
    info.gpos = 0;
    if (!facts.Value().KernUsable) info.kern = 0;

    font->_id = g_nextFontId++;
    font->_glyphCount = info.numGlyphs;
    font->_emScale = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    font->_ascent = float(ascent) * font->_emScale;
    font->_descent = float(descent) * font->_emScale;
    font->_lineGap = float(lineGap) * font->_emScale;
    font->Path = relPath;
    font->Name = std::filesystem::path(relPath).stem().string();
#if BW_HAVE_HARFBUZZ
    // HarfBuzz reads the same bytes (the font keeps them) and checks every
    // table it uses itself; its positions come in font units.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font->Data().data()), unsigned(font->Data().size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    font->_face->Shaping = hb_font_create(face);
    hb_face_destroy(face);
    const int upem = int(hb_face_get_upem(hb_font_get_face(font->_face->Shaping)));
    hb_font_set_scale(font->_face->Shaping, upem, upem);
#endif
    return font;
}

int Font::GlyphIndex(char32_t codePoint) const {
    if (auto it = _codePoints.find(codePoint); it != _codePoints.end()) return it->second;
    int g = codePoint > 0x10FFFF ? 0 : stbtt_FindGlyphIndex(&_face->Info, int(codePoint));
    // A character map may name glyphs the font does not have.
    if (g < 0 || g >= _glyphCount) g = 0;
    _codePoints.emplace(codePoint, g);
    return g;
}

const Font::Glyph& Font::GetGlyph(int glyphIndex) const {
    if (glyphIndex < 0 || glyphIndex >= _glyphCount) glyphIndex = 0;
    if (auto it = _glyphs.find(glyphIndex); it != _glyphs.end()) return it->second;
    const stbtt_fontinfo& info = _face->Info;
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyphIndex, &advance, &bearing);
    g.Advance = float(advance) * _emScale;
    // The same box stbtt_GetGlyphSDF renders: the outline's pixel box at the
    // base size grown by the padding on every side.
    float scale = _emScale * SdfBaseSize;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&info, glyphIndex, scale, scale, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
    if (x1 > x0 && y1 > y0) {
        x0 -= SdfPadding;
        y0 -= SdfPadding;
        x1 += SdfPadding;
        y1 += SdfPadding;
        g.BitmapWidth = x1 - x0;
        g.BitmapHeight = y1 - y0;
        // Bitmap rows run downwards from y0; in em with y up the box is flipped.
        g.BoxMin = Vec2(float(x0), float(-y1)) / SdfBaseSize;
        g.BoxMax = Vec2(float(x1), float(-y0)) / SdfBaseSize;
    }
    return _glyphs.emplace(glyphIndex, g).first->second;
}

float Font::Kerning(int left, int right) const {
    if (!_face->Info.kern || left <= 0 || right <= 0) return 0.0f;
    uint64_t key = uint64_t(uint32_t(left)) << 32 | uint32_t(right);
    if (auto it = _kerning.find(key); it != _kerning.end()) return it->second;
    float k = float(stbtt_GetGlyphKernAdvance(&_face->Info, left, right)) * _emScale;
    _kerning.emplace(key, k);
    return k;
}

hb_font_t* Font::ShapingFont() const {
#if BW_HAVE_HARFBUZZ
    return _face->Shaping;
#else
    return nullptr;
#endif
}

std::vector<uint8_t> Font::RenderSdf(int glyphIndex) const {
    const Glyph& g = GetGlyph(glyphIndex);
    if (!g.HasBitmap()) return {};
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&_face->Info, _emScale * SdfBaseSize, glyphIndex, SdfPadding,
                                           uint8_t(SdfOnEdge), SdfValuePerPixel, &w, &h, &xoff, &yoff);
    std::vector<uint8_t> out(size_t(g.BitmapWidth) * size_t(g.BitmapHeight), 0);
    if (sdf) {
        // Copy what overlaps: the box above was computed the same way, so
        // this is the whole bitmap unless stb_truetype's rounding differs.
        for (int y = 0; y < std::min(h, g.BitmapHeight); ++y)
            for (int x = 0; x < std::min(w, g.BitmapWidth); ++x)
                out[size_t(y) * size_t(g.BitmapWidth) + size_t(x)] = sdf[y * w + x];
        stbtt_FreeSDF(sdf, nullptr);
    }
    return out;
}

void RegisterFontLoader(Assets& assets) {
    assets.RegisterLoader(".ttf",
                          [](Assets&, const std::string& relPath, const std::filesystem::path& fullPath,
                             const Json*) -> Result<std::shared_ptr<Asset>> {
                              auto font = Font::Load(fullPath, relPath);
                              if (!font) return font.GetError();
                              return std::shared_ptr<Asset>(font.Value());
                          });
    // Fonts the content names but does not ship come from the system.
    assets.RegisterLocator(".ttf", FindSystemFont);
}

} // namespace bw
