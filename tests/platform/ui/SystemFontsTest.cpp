// The fonts the content names come from the system (fontconfig) unless the
// content folder holds a file at that path: the installed file of that name,
// and otherwise a MissingAsset error that names the font and the package to
// install, even when other fonts are installed.
#include <cstdlib>
#include <fstream>

#include "UiTesting.h"

#include "platform/ui/Font.h"
#include "platform/ui/SystemFonts.h"

namespace bw::testing {
namespace {

// Points fontconfig at a configuration of our own for one test.
class ScopedFontConfig {
public:
    explicit ScopedFontConfig(const TempDir& dir, const std::string& fontDir) {
        const char* was = std::getenv("FONTCONFIG_FILE");
        _had = was != nullptr;
        if (was) _was = was;
        const std::string dirs = fontDir.empty() ? "" : "<dir>" + fontDir + "</dir>";
        dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>" +
                                    dirs + "<cachedir>" + (dir.Path() / "cache").string() +
                                    "</cachedir></fontconfig>\n");
        setenv("FONTCONFIG_FILE", (dir.Path() / "fonts.conf").c_str(), 1);
    }
    ~ScopedFontConfig() {
        if (_had) setenv("FONTCONFIG_FILE", _was.c_str(), 1);
        else unsetenv("FONTCONFIG_FILE");
    }

private:
    bool _had = false;
    std::string _was;
};

float AdvanceOfA(const Font& f) { return f.GetGlyph(f.GlyphIndex(U'A')).Advance; }

class SystemFontsTest : public UiFixture {};

TEST_F(SystemFontsTest, TheContentsFontsAreFoundAmongTheInstalledOnes) {
    if (!HasSystemFonts()) GTEST_SKIP() << "built without fontconfig";
    for (const char* name : {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"}) {
        SCOPED_TRACE(name);
        auto file = FindSystemFont(name);
        ASSERT_TRUE(file.Ok()) << file.GetError().Message;
        EXPECT_EQ(file.Value().filename(), std::filesystem::path(name).filename());
        auto font = Ui().GetAssets().Load<Font>(name);
        ASSERT_TRUE(font.Ok()) << font.GetError().Message;
        EXPECT_EQ(font.Value()->Path, name);
    }
    EXPECT_EQ(Problems(), 0);
}

TEST_F(SystemFontsTest, AFontInTheContentFolderWinsOverTheSystemsCopy) {
    auto bold = FindSystemFont("fonts/DejaVuSans-Bold.ttf");
    if (!bold.Ok()) GTEST_SKIP() << bold.GetError().Message;
    // The content's "regular" font is really the bold one: the content's file is the one read.
    WriteAsset("fonts/DejaVuSans.ttf", ReadBytes(bold.Value()));
    auto shipped = Ui().GetAssets().Load<Font>("fonts/DejaVuSans.ttf");
    auto system = Font::Load(bold.Value(), "bold");
    ASSERT_TRUE(shipped.Ok() && system.Ok());
    EXPECT_EQ(AdvanceOfA(*shipped.Value()), AdvanceOfA(*system.Value()));
}

TEST_F(SystemFontsTest, AnotherInstalledFaceDoesNotStandInForTheNamedOne) {
    auto regular = FindSystemFont("fonts/DejaVuSans.ttf");
    if (!regular.Ok()) GTEST_SKIP() << regular.GetError().Message;
    TempDir config;
    // fontconfig knows DejaVu Sans under this name and under another, but no bold face.
    config.Write("fonts/DejaVuSans.ttf", ReadBytes(regular.Value()));
    config.Write("fonts/Substitute.ttf", ReadBytes(regular.Value()));
    ScopedFontConfig scoped(config, (config.Path() / "fonts").string());
    auto found = FindSystemFont("fonts/DejaVuSans.ttf");
    ASSERT_TRUE(found.Ok()) << found.GetError().Message;
    EXPECT_EQ(found.Value(), config.Path() / "fonts/DejaVuSans.ttf");
    auto bold = FindSystemFont("fonts/DejaVuSans-Bold.ttf");
    ASSERT_FALSE(bold.Ok()) << bold.Value();
    EXPECT_EQ(bold.GetError().Code, ErrorCode::MissingAsset);
}

TEST_F(SystemFontsTest, NoUsableFontIsAClearContentError) {
    if (!HasSystemFonts()) GTEST_SKIP() << "built without fontconfig";
    TempDir config, junk;
    // A "font" fontconfig cannot read, and no real one.
    junk.Write("Broken.ttf", std::string(4096, 'x'));
    ScopedFontConfig scoped(config, junk.Path().string());
    auto font = Ui().GetAssets().Load<Font>("fonts/DejaVuSans-Bold.ttf");
    ASSERT_FALSE(font.Ok());
    EXPECT_EQ(font.GetError().Code, ErrorCode::MissingAsset);
    EXPECT_NE(font.GetError().Message.find("fonts/DejaVuSans-Bold.ttf"), std::string::npos) << font.GetError().Message;
    EXPECT_NE(font.GetError().Message.find("fonts-dejavu-core"), std::string::npos) << font.GetError().Message;
    // Other kinds of file have no such fallback: a missing one is just missing.
    auto mesh = Ui().GetAssets().LoadAny("meshes/none.gltf");
    ASSERT_FALSE(mesh.Ok());
    EXPECT_EQ(mesh.GetError().Message, "meshes/none.gltf: file not found");
}

} // namespace
} // namespace bw::testing
