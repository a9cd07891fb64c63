// Shaping and direction: Arabic letters take their joined forms, right-to-left
// runs are drawn from the right, numbers and Latin words inside them keep their
// own order, brackets and arrows mirror, lines break in reading order, and a
// character the font lacks is counted.
#include "UiTesting.h"

#include "platform/ui/Font.h"
#include "platform/ui/SystemFonts.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextShaper.h"

namespace bw::testing {
namespace {

const Font& Sans() {
    static std::shared_ptr<Font> font = [] {
        auto file = FindSystemFont("fonts/DejaVuSans.ttf");
        EXPECT_TRUE(file.Ok());
        std::string s = file.Ok() ? ReadBytes(file.Value()) : std::string();
        auto r = Font::FromBytes(std::vector<uint8_t>(s.begin(), s.end()), "fonts/DejaVuSans.ttf");
        EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message);
        return r.Ok() ? r.Value() : nullptr;
    }();
    return *font;
}

// The glyphs of a one-line layout from left to right, with their left edges.
std::vector<std::pair<float, int>> LeftToRight(const TextLayoutResult& layout) {
    std::vector<std::pair<float, int>> out;
    for (const PlacedGlyph& g : layout.Glyphs) out.push_back({g.Box.Min.x, g.GlyphIndex});
    return out;
}

TextLayoutResult OneLine(std::u32string_view text, bool rtl, Vec2 size = {4000.0f, 200.0f}) {
    return LayoutText(Sans(), text,
                      TextStyle{.Size = 100.0f, .AlignX = TextAlignX::Left, .Wrap = false, .RightToLeft = rtl}, size);
}

TEST(ShapingTest, ArabicLettersJoinAndRunFromTheRight) {
    if (!HasComplexShaping()) GTEST_SKIP() << "built without HarfBuzz and FriBidi";
    const Font& f = Sans();
    // "سكين" (knife): four letters that all join.
    const std::u32string word = U"\u0633\u0643\u064A\u0646";
    ShapedParagraph p = ShapeParagraph(f, word, false);
    EXPECT_TRUE(p.RightToLeft) << "the Arabic letters decide the direction";
    ASSERT_EQ(p.Runs.size(), 1u);
    ASSERT_EQ(p.Runs[0].Glyphs.size(), 4u);
    EXPECT_EQ(p.MissingGlyphs, 0);
    // Visual order: the first letter (initial form) is the last glyph, the right-most.
    EXPECT_EQ(p.Runs[0].Glyphs.back().Cluster, 0u);
    EXPECT_EQ(p.Runs[0].Glyphs.front().Cluster, 3u);
    // Joined forms, not the isolated letters of the character map.
    for (const ShapedGlyph& g : p.Runs[0].Glyphs)
        EXPECT_NE(g.GlyphIndex, f.GlyphIndex(word[g.Cluster])) << "letter " << g.Cluster << " is not joined";

    // Lam and alef make one ligature glyph.
    ShapedParagraph la = ShapeParagraph(f, U"\u0644\u0627", true);
    ASSERT_EQ(la.Runs.size(), 1u);
    EXPECT_EQ(la.Runs[0].Glyphs.size(), 1u);
}

TEST(ShapingTest, NumbersAndLatinKeepTheirOrderInsideRightToLeftText) {
    if (!HasComplexShaping()) GTEST_SKIP() << "built without HarfBuzz and FriBidi";
    const Font& f = Sans();
    // "الأفضل 86" and "حفظ في run.gif": the number and the file name read left to right.
    struct Case {
        const char* Name;
        std::u32string Text;
        std::u32string Ltr; // must show left to right, right of nothing Arabic
    };
    const Case cases[] = {
        {"score", U"\u0627\u0644\u0623\u0641\u0636\u0644 86", U"86"},
        {"file name", U"\u062D\u0641\u0638 \u0641\u064A run.gif", U"run.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto glyphs = LeftToRight(OneLine(c.Text, true));
        std::sort(glyphs.begin(), glyphs.end());
        std::vector<int> expected;
        for (char32_t ch : c.Ltr) expected.push_back(f.GlyphIndex(ch));
        // The Latin part comes first from the left (the Arabic starts at the right).
        ASSERT_GE(glyphs.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(glyphs[i].second, expected[i]) << "glyph " << i;
    }
    // The same digits alone in a left-to-right UI are unchanged.
    auto plain = LeftToRight(OneLine(U"86", false));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].second, f.GlyphIndex(U'8'));
}

// Also without HarfBuzz: a build that maps characters directly mirrors them itself.
TEST(ShapingTest, ArrowsAndBracketsMirrorInRightToLeftText) {
    const Font& f = Sans();
    struct Case {
        std::u32string Text;
        bool Rtl;
        char32_t Shown;
    };
    const Case cases[] = {{U"<", true, U'>'}, {U">", true, U'<'}, {U"<", false, U'<'}, {U"(", true, U')'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.Text[0])) + (c.Rtl ? " rtl" : " ltr"));
        auto glyphs = LeftToRight(OneLine(c.Text, c.Rtl));
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(glyphs[0].second, f.GlyphIndex(c.Shown));
    }
}

TEST(ShapingTest, RightToLeftLinesBreakInReadingOrder) {
    if (!HasComplexShaping()) GTEST_SKIP() << "built without HarfBuzz and FriBidi";
    // Two words that fit one to a line: the first word read is on the first line.
    const std::u32string first = U"\u0633\u0643\u064A\u0646", second = U"\u0639\u062C\u0644\u0629";
    const std::u32string text = first + U" " + second;
    TextStyle style{.Size = 100.0f, .AlignX = TextAlignX::Right, .RightToLeft = true};
    const float oneWord = OneLine(first, true).WidestLine;
    TextLayoutResult wrapped = LayoutText(Sans(), text, style, Vec2(oneWord * 1.3f, 1000.0f));
    ASSERT_EQ(wrapped.LineCount, 2);
    // The top line's glyphs are those of the first word, shaped alone.
    ShapedParagraph alone = ShapeParagraph(Sans(), first, true);
    std::vector<int> expected;
    for (const ShapedGlyph& g : alone.Runs[0].Glyphs) expected.push_back(g.GlyphIndex);
    std::vector<std::pair<float, int>> top;
    const float topY = std::max_element(wrapped.Glyphs.begin(), wrapped.Glyphs.end(), [](auto& a, auto& b) {
                           return a.Box.Max.y < b.Box.Max.y;
                       })->Box.Max.y;
    for (const PlacedGlyph& g : wrapped.Glyphs)
        if (g.Box.Max.y > topY - 60.0f) top.push_back({g.Box.Min.x, g.GlyphIndex});
    std::sort(top.begin(), top.end());
    std::vector<int> got;
    for (auto& [x, id] : top) got.push_back(id);
    EXPECT_EQ(got, expected);
    // Right-aligned: the line ends at the box's right edge.
    float right = 0.0f;
    for (const PlacedGlyph& g : wrapped.Glyphs) right = std::max(right, g.Box.Max.x);
    EXPECT_NEAR(right, oneWord * 1.3f, 40.0f);
}

TEST(ShapingTest, MissingGlyphsAreCountedButSpacesAndJoinersAreNot) {
    struct Case {
        const char* Name;
        std::u32string Text;
        int Missing;
    };
    const Case cases[] = {
        {"latin", U"Hello, world", 0},
        {"cyrillic and polish", U"Привет, Łódź", 0},
        {"private use", U"A\U0010FFFD", 1},
        {"joiners and marks", U"a\u200Db\u200Ec\u00A0d", 0},
        {"two unknown", U"\U0010FFFD \U0010FFFC", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(OneLine(c.Text, false).MissingGlyphs, c.Missing);
    }
}

} // namespace
} // namespace bw::testing
