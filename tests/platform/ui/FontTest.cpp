// Fonts and text layout: the DejaVu fonts the game uses load and measure sensibly;
// a font file is mapped and reads as the same bytes in memory do; damaged files
// fail with an error (never a crash); UTF-8 decoding; line breaking, alignment,
// kerning and shrink-to-fit.
#include <filesystem>
#include <random>

#include "UiTesting.h"

#include "platform/ui/Font.h"
#include "platform/ui/SystemFonts.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "support/Mappings.h"

namespace bw::testing {
namespace {

// The installed copy of a font the content names (fonts-dejavu-core).
std::vector<uint8_t> FontBytes(const char* name = "fonts/DejaVuSans.ttf") {
    // A font that can't be found records a failure but still returns an empty vector, since a
    // function with a return value can't use ASSERT.
    auto file = FindSystemFont(name);
    EXPECT_TRUE(file.Ok()) << (file.Ok() ? "" : file.GetError().Message);
    std::string s = file.Ok() ? ReadBytes(file.Value()) : std::string();
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The font is parsed on the first call and shared by later ones, so tests must treat it as
// read-only. A failed load is remembered as null as well.
std::shared_ptr<Font> Dejavu() {
    static std::shared_ptr<Font> font = [] {
        auto r = Font::FromBytes(FontBytes(), "fonts/DejaVuSans.ttf");
        EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message);
        return r.Ok() ? r.Value() : nullptr;
    }();
    return font;
}

// Font files store numbers with the highest byte first: the bytes 00 01 00 00 give 65536. The
// caller must make sure that o + 3 is inside the data.
uint32_t U32At(const std::vector<uint8_t>& d, size_t o) {
    return uint32_t(d[o]) << 24 | uint32_t(d[o + 1]) << 16 | uint32_t(d[o + 2]) << 8 | d[o + 3];
}

// Offset and length of a table of the font.
std::pair<size_t, size_t> FindTable(const std::vector<uint8_t>& d, const char* tag) {
    // The table count is a 16-bit number at bytes 4 and 5 of the file header.
    size_t n = size_t(d[4]) << 8 | d[5];
    for (size_t i = 0; i < n; ++i) {
        // Records of 16 bytes follow the 12-byte header, so record 2 starts at byte 44. Each holds
        // the tag at 0, the offset at 8 and the length at 12.
        size_t rec = 12 + i * 16;
        if (std::equal(tag, tag + 4, d.begin() + long(rec))) return {U32At(d, rec + 8), U32At(d, rec + 12)};
    }
    // A missing table is reported as length 0, which callers can test for.
    return {0, 0};
}

TEST(FontTest, TheGamesFontsLoadWithSensibleMetrics) {
    for (const char* name : {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"}) {
        SCOPED_TRACE(name);
        auto r = Font::FromBytes(FontBytes(name), name);
        ASSERT_TRUE(r.Ok()) << r.GetError().Message;
        const Font& f = *r.Value();
        // Metrics are fractions of the font size, with the baseline at 0 and descent below it as a
        // negative number. The limits are loose on purpose of covering both faces with one set of
        // numbers.
        EXPECT_GT(f.Ascent(), 0.6f);
        EXPECT_LT(f.Descent(), -0.1f);
        EXPECT_GT(f.LineHeight(), 1.0f);
        int a = f.GlyphIndex(U'A');
        // Index 0 stands for a missing glyph, so it must be ruled out before the glyph and kerning
        // checks below mean anything.
        ASSERT_GT(a, 0);
        EXPECT_GT(f.GlyphIndex(U'é'), 0);
        EXPECT_GT(f.GlyphIndex(U'€'), 0);
        EXPECT_EQ(f.GlyphIndex(0x10FFFD), 0); // private use: not in the font
        const Font::Glyph& g = f.GetGlyph(a);
        EXPECT_GT(g.Advance, 0.5f);
        EXPECT_TRUE(g.HasBitmap());
        // A space must be found without having a picture; layout relies on this when it counts
        // placed glyphs.
        EXPECT_FALSE(f.GetGlyph(f.GlyphIndex(U' ')).HasBitmap());
        // Classic pair kerning tightens "AV".
        EXPECT_LT(f.Kerning(a, f.GlyphIndex(U'V')), 0.0f);
        // The distance field is inside (above the edge value) in the middle of an "I".
        int i = f.GlyphIndex(U'I');
        const Font::Glyph& gi = f.GetGlyph(i);
        std::vector<uint8_t> sdf = f.RenderSdf(i);
        ASSERT_EQ(sdf.size(), size_t(gi.BitmapWidth * gi.BitmapHeight));
        // The field is stored row by row, so the middle is at (height / 2) * width + width / 2.
        // For a 10 by 20 bitmap that is 10 * 10 + 5 = 105.
        EXPECT_GT(sdf[size_t(gi.BitmapHeight / 2 * gi.BitmapWidth + gi.BitmapWidth / 2)], Font::SdfOnEdge);
        EXPECT_LT(sdf[0], Font::SdfOnEdge); // the padding corner is outside
    }
}

TEST(FontTest, DamagedFontsFailToLoadWithAParseError) {
    std::vector<uint8_t> good = FontBytes();
    auto [locaAt, locaLen] = FindTable(good, "loca");
    auto [cmapAt, cmapLen] = FindTable(good, "cmap");
    ASSERT_GT(locaLen, 0u);
    ASSERT_GT(cmapLen, 0u);
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back(
        {"text file", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'f', 'o', 'n', 't', '!', '\n', 0, 0}});
    cases.push_back({"cut after the directory", std::vector<uint8_t>(good.begin(), good.begin() + 400)});
    cases.push_back({"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))});
    {
        auto b = good;
        b[0] = 'O', b[1] = 'T', b[2] = 'T', b[3] = 'O';
        cases.push_back({"CFF signature", b});
    }
    {
        auto b = good; // a glyph offset far past the outline table
        for (size_t k = 0; k < 8; ++k) b[locaAt + 40 + k] = 0xFF;
        cases.push_back({"glyph index out of range", b});
    }
    {
        auto b = good; // the character map's subtable offsets point outside the file
        for (size_t k = 0; k < 4; ++k) b[cmapAt + 8 + k] = 0xFF;
        cases.push_back({"character map outside the file", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = Font::FromBytes(c.Bytes, "fonts/Broken.ttf");
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, ErrorCode::ParseError);
        EXPECT_NE(r.GetError().Message.find("fonts/Broken.ttf"), std::string::npos);
    }
}

// A font file is mapped, not copied: the font loaded from the file lays out and
// renders exactly as the same bytes given in memory do, keeps none of the file
// resident after its check read every outline, and lets the file go with the font.
TEST(FontTest, AFontFileIsMappedAndReadsAsTheSameBytesInMemory) {
    const std::vector<uint8_t> bytes = FontBytes();
    TempDir dir;
    dir.Write("DejaVuSans.ttf", std::string(bytes.begin(), bytes.end()));
    const std::filesystem::path file = dir.Path() / "DejaVuSans.ttf";
    LogCapture log;
    auto loaded = Font::Load(file, "fonts/DejaVuSans.ttf");
    ASSERT_TRUE(loaded.Ok()) << loaded.GetError().Message;
    std::optional<uint64_t> resident = MappedResidentBytes(file);
    ASSERT_TRUE(resident.has_value()) << "the font file is not mapped";
    EXPECT_LT(*resident, bytes.size() / 8);
    auto inMemory = Font::FromBytes(bytes, "fonts/DejaVuSans.ttf");
    ASSERT_TRUE(inMemory.Ok()) << inMemory.GetError().Message;

    const Font& mapped = *loaded.Value();
    const Font& copied = *inMemory.Value();
    EXPECT_EQ(mapped.Ascent(), copied.Ascent());
    EXPECT_EQ(mapped.LineHeight(), copied.LineHeight());
    EXPECT_EQ(mapped.ShapingFont() != nullptr, copied.ShapingFont() != nullptr);
    // Latin with kerning, accents, Cyrillic and Arabic (joined forms come from
    // the font's substitution tables), both directions.
    const std::u32string text = U"Bladewheel AV 0123 é€ Жизнь مرحبا بك";
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        const TextStyle style{.Size = 100, .RightToLeft = rtl};
        TextLayoutResult a = LayoutText(mapped, text, style, {900, 900});
        TextLayoutResult b = LayoutText(copied, text, style, {900, 900});
        ASSERT_EQ(a.Glyphs.size(), b.Glyphs.size());
        EXPECT_GT(a.Glyphs.size(), 25u);
        EXPECT_EQ(a.LineCount, b.LineCount);
        EXPECT_EQ(a.MissingGlyphs, 0);
        for (size_t i = 0; i < a.Glyphs.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(a.Glyphs[i].GlyphIndex, b.Glyphs[i].GlyphIndex);
            EXPECT_TRUE(a.Glyphs[i].Box.Min == b.Glyphs[i].Box.Min && a.Glyphs[i].Box.Max == b.Glyphs[i].Box.Max);
            EXPECT_EQ(mapped.RenderSdf(a.Glyphs[i].GlyphIndex), copied.RenderSdf(b.Glyphs[i].GlyphIndex));
        }
    }
    EXPECT_EQ(log.Problems(), 0);
    loaded.Value().reset();
    EXPECT_FALSE(MappedResidentBytes(file).has_value()) << "the font file is still mapped after the font went";
}

TEST(FontTest, AFontFileThatCannotBeUsedFailsWithAnErrorNamingIt) {
    const std::vector<uint8_t> good = FontBytes();
    TempDir dir;
    std::vector<uint8_t> cff = good;
    cff[0] = 'O', cff[1] = 'T', cff[2] = 'T', cff[3] = 'O';
    dir.Write("empty.ttf", "");
    dir.Write("half.ttf", std::string(good.begin(), good.begin() + long(good.size() / 2)));
    dir.Write("short.ttf", std::string(good.begin(), good.end() - 1));
    dir.Write("cff.ttf", std::string(cff.begin(), cff.end()));
    std::filesystem::create_directories(dir.Path() / "folder.ttf");
    struct Case {
        const char* Name;
        ErrorCode Code;
    };
    const Case cases[] = {
        {"missing.ttf", ErrorCode::FileNotFound}, {"folder.ttf", ErrorCode::InvalidValue},
        {"empty.ttf", ErrorCode::ParseError},     {"half.ttf", ErrorCode::ParseError},
        {"short.ttf", ErrorCode::ParseError},     {"cff.ttf", ErrorCode::ParseError},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string shownAs = std::string("fonts/") + c.Name;
        auto font = Font::Load(dir.Path() / c.Name, shownAs);
        ASSERT_FALSE(font.Ok());
        EXPECT_EQ(font.GetError().Code, c.Code) << font.GetError().Message;
        EXPECT_NE(font.GetError().Message.find(shownAs), std::string::npos) << font.GetError().Message;
        EXPECT_FALSE(MappedResidentBytes(dir.Path() / c.Name).has_value());
    }
    // Each file's fault is its error; none is a reason to warn about mapping.
    EXPECT_EQ(log.Problems(), 0);
}

// Random damage anywhere in the glyph, metric and map data: every result is
// either a clean error or a font that measures and renders without reading
// outside its bytes (AddressSanitizer builds check the latter).
TEST(FontTest, RandomDamageNeverCrashes) {
    const std::vector<uint8_t> good = FontBytes();
    std::mt19937 rng(1234);
    std::vector<std::pair<size_t, size_t>> tables;
    for (const char* t : {"cmap", "loca", "glyf", "hhea", "hmtx", "head", "maxp", "kern"})
        tables.push_back(FindTable(good, t));
    const std::u32string sample = U"Ag%é";
    int loaded = 0;
    for (int round = 0; round < 120; ++round) {
        std::vector<uint8_t> b = good;
        for (int hit = 0; hit < 6; ++hit) {
            auto [at, len] = tables[rng() % tables.size()];
            size_t spot = at + (len > 64 && rng() % 2 ? rng() % 64 : rng() % std::max<size_t>(len, 1));
            b[spot] = uint8_t(rng());
        }
        auto r = Font::FromBytes(std::move(b), "fonts/Fuzz.ttf");
        if (!r.Ok()) {
            EXPECT_EQ(r.GetError().Code, ErrorCode::ParseError);
            continue;
        }
        ++loaded;
        const Font& f = *r.Value();
        for (size_t i = 0; i < sample.size(); ++i) {
            int g = f.GlyphIndex(sample[i]);
            f.GetGlyph(g);
            if (i > 0) f.Kerning(f.GlyphIndex(sample[i - 1]), g);
            if (f.GetGlyph(g).BitmapWidth * f.GetGlyph(g).BitmapHeight < 200000) f.RenderSdf(g);
        }
    }
    EXPECT_GT(loaded, 0); // most damage lands in glyph data that still parses
}

TEST(FontTest, Utf8DecodesAndReplacesMalformedSequences) {
    struct Case {
        const char* Name;
        std::string In;
        std::u32string Out;
    };
    const Case cases[] = {
        {"ascii", "Hi 3x", U"Hi 3x"},
        {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"é€😀"},
        {"lone continuation",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"cut short at the end", "ok\xE2\x82", U"ok\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeUtf8(c.In), c.Out);
    }
}

class TextLayoutTest : public ::testing::Test {
protected:
    const Font& F() { return *Dejavu(); }
    TextLayoutResult Lay(std::u32string_view s, TextStyle style, Vec2 box) { return LayoutText(F(), s, style, box); }
};

TEST_F(TextLayoutTest, LinesBreakAtSpacesWithinTheWidth) {
    // At size 100 a glyph's width in layout units is its advance times 100, so the box widths of
    // 2000 and 300 stand for ample and tight room.
    TextStyle style{.Size = 100};
    auto one = Lay(U"Nice hit", style, {2000, 400});
    EXPECT_EQ(one.LineCount, 1);
    auto wrapped = Lay(U"Nice hit", style, {300, 400});
    EXPECT_EQ(wrapped.LineCount, 2);
    EXPECT_LE(wrapped.WidestLine, 300.0f);
    EXPECT_EQ(wrapped.Glyphs.size(), one.Glyphs.size()); // the space has no glyph either way
    auto word = Lay(U"Unbelievable", style, {300, 400}); // too long for a line: broken inside
    EXPECT_GE(word.LineCount, 2);
    EXPECT_LE(word.WidestLine, 300.0f);
    auto noWrap = Lay(U"Unbelievable", TextStyle{.Size = 100, .Wrap = false}, {300, 400});
    EXPECT_EQ(noWrap.LineCount, 1);
    // With wrapping off the line may run past the box, and Fits is how a caller learns of it.
    EXPECT_FALSE(noWrap.Fits({300, 400}));
    EXPECT_EQ(Lay(U"3x\n12", style, {2000, 400}).LineCount, 2);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheRect) {
    const Vec2 box{1000, 600};
    // Joins the boxes of all placed glyphs. It starts from the first one, so the layout must
    // contain at least one glyph.
    auto bounds = [](const TextLayoutResult& r) {
        UiRect b{r.Glyphs.front().Box.Min, r.Glyphs.front().Box.Max};
        for (const PlacedGlyph& g : r.Glyphs) b = {glm::min(b.Min, g.Box.Min), glm::max(b.Max, g.Box.Max)};
        return b;
    };
    // Glyph boxes include the distance field's padding, which is scaled here from the size the
    // field is rendered at to the text size of 100.
    const float pad = Font::SdfPadding / Font::SdfBaseSize * 100.0f + 12.0f; // bitmap padding plus bearings
    UiRect left = bounds(Lay(U"0", {.Size = 100, .AlignX = TextAlignX::Left, .AlignY = TextAlignY::Top}, box));
    EXPECT_NEAR(left.Min.x, 0.0f, pad);
    // The y axis points up, so text aligned to the top ends near 600 and text aligned to the
    // bottom starts near 0.
    EXPECT_NEAR(left.Max.y, 600.0f - 0.0f, pad + 20.0f);
    UiRect right = bounds(Lay(U"0", {.Size = 100, .AlignX = TextAlignX::Right, .AlignY = TextAlignY::Bottom}, box));
    EXPECT_NEAR(right.Max.x, 1000.0f, pad);
    EXPECT_NEAR(right.Min.y, 0.0f, pad + 25.0f);
    // No alignment is given, so this also pins the defaults to centred on both axes. The vertical
    // tolerance is wider because the digit's own box need not be centred within its line.
    UiRect mid = bounds(Lay(U"0", {.Size = 100}, box));
    EXPECT_NEAR(mid.Center().x, 500.0f, 2.0f);
    EXPECT_NEAR(mid.Center().y, 300.0f, 25.0f);
}

TEST_F(TextLayoutTest, KerningPullsPairsTogether) {
    TextStyle style{.Size = 100, .Wrap = false};
    float av = Lay(U"AV", style, {2000, 200}).WidestLine;
    float a = F().GetGlyph(F().GlyphIndex(U'A')).Advance * 100.0f;
    float v = F().GetGlyph(F().GlyphIndex(U'V')).Advance * 100.0f;
    // The sum of the two advances is the width without kerning; the pair must come out more than
    // one unit narrower.
    EXPECT_LT(av, a + v - 1.0f);
}

TEST_F(TextLayoutTest, AutoShrinkFitsLongTextInItsRect) {
    // A Text outside any engine: the font is given, the layout is pure.
    Text text;
    text.Font = Dejavu();
    text.FontSize = 120;
    text.SetText("Unstoppable combo!");
    const Vec2 box{500, 150};
    // Shows that the text is too large at its full size, so the fit below can only come from
    // shrinking.
    EXPECT_FALSE(text.Layout(box).Fits(box));
    text.AutoShrink = true;
    // The text and the box are unchanged since the last call, so a cached layout must not be
    // reused once AutoShrink has been switched on.
    const TextLayoutResult& shrunk = text.Layout(box);
    EXPECT_TRUE(shrunk.Fits(box));
    EXPECT_LT(text.LaidOutSize(), 120.0f);
    // The lower bound is a quarter of the font size, 120 / 4 = 30.
    EXPECT_GE(text.LaidOutSize(), 30.0f);
    text.SetText("");
    EXPECT_TRUE(text.Layout(box).Glyphs.empty());
}

} // namespace
} // namespace bw::testing
