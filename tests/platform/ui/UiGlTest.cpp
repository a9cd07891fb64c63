// Windowed UI tests: real frames under Mesa's software renderer, read back
// where images, text and the 3D-in-UI view should be.
#include "../render/GlTestSupport.h"
#include "UiTesting.h"

#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshShapes.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiModelView.h"

namespace bw::testing {
namespace {

// A 270 x 480 window: the 1080 x 1920 reference canvas at a quarter scale.
class UiGlTest : public GlEngineTest {
protected:
    IVec2 WindowSize() const override { return {270, 480}; }
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        RegisterUiTypes();
        _ui = &InstallUi(E(), {.ShaderDir = std::filesystem::path(BW_SOURCE_ASSETS) / "shaders"});
    }
    // A camera clearing to black and one canvas with the given children.
    void LoadUi(const std::string& children, const std::string& more = "") {
        WriteAsset("scenes/ui.json", R"({ "objects": [
            { "name": "Cam", "position": [0, 0, 5], "components": [ { "type": "Camera", "ClearColor": "#000000" } ] },
            { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [ )" +
                                         children + " ] } " + more + " ] }");
        ASSERT_NE(Load("ui"), nullptr);
    }
    // Pixels inside (or outside) a screen rect brighter than threshold in a channel.
    static int Count(const Frame& f, UiRect r, int channel, int threshold, bool inside = true) {
        int n = 0;
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x) {
                bool in = r.Contains({float(x) + 0.5f, float(y) + 0.5f});
                if (in == inside && f.At(x, y)[size_t(channel)] > threshold) ++n;
            }
        return n;
    }
    UiSystem* _ui = nullptr;
};

TEST_F(UiGlTest, ImageColoursShowInTheirRectsBlendedInLinearLight) {
    // Red 400 x 400 canvas units at (100, 200): screen pixels x 25..125, y 50..150.
    LoadUi(R"({ "name": "Red", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [0, 0],
                  "Pivot": [0, 0], "SizeDelta": [400, 400], "AnchoredPosition": [100, 200] },
                { "type": "Image", "Color": "#ff0000" } ],
                "children": [ { "name": "HalfBlue", "components": [ { "type": "RectTransform", "AnchorMin": [0.5, 0],
                  "AnchorMax": [1, 1], "SizeDelta": [0, 0] }, { "type": "Image", "Color": "#0000ff80" } ] } ] },
              { "name": "Round", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [0, 0],
                  "Pivot": [0, 0], "SizeDelta": [400, 400], "AnchoredPosition": [600, 200] },
                { "type": "Image", "Color": "#ffffff", "CornerRadius": 200 } ] })");
    Frame f = Grab();
    ASSERT_EQ(f.Width, 270);
    EXPECT_TRUE(ColorNear(f.At(50, 100), {255, 0, 0}));
    // Half-transparent blue over red mixes to half of each in linear light: sRGB 188.
    EXPECT_TRUE(ColorNear(f.At(110, 100), {188, 0, 188}, 4));
    EXPECT_TRUE(ColorNear(f.At(20, 100), {0, 0, 0}));
    EXPECT_TRUE(ColorNear(f.At(75, 160), {0, 0, 0}));
    // A radius of half the size makes a disc: centre filled, corner empty.
    EXPECT_TRUE(ColorNear(f.At(200, 100), {255, 255, 255}));
    EXPECT_TRUE(ColorNear(f.At(152, 52), {0, 0, 0}));
    EXPECT_LE(_ui->Stats().DrawCalls, 1); // solid quads share one batch
}

TEST_F(UiGlTest, TextDrawsGlyphPixelsInsideItsRect) {
    // White "88" in 600 x 300 canvas units at the centre: screen x 60..210, y 202.5..277.5.
    LoadUi(R"({ "name": "ScoreGamePlay", "components": [ { "type": "RectTransform", "SizeDelta": [600, 300] },
                { "type": "Text", "Text": "88", "FontSize": 240, "Color": "#ffffff" } ] })");
    Frame f = Grab();
    const UiRect rect{{60.0f, 202.5f}, {210.0f, 277.5f}};
    int lit = Count(f, rect, 0, 128);
    EXPECT_GT(lit, 600); // two strokes-heavy glyphs about 30 x 45 pixels each
    EXPECT_LT(lit, 150 * 75 / 2);
    EXPECT_EQ(Count(f, rect, 0, 40, false), 0);
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(UiGlTest, TheModelViewShowsItsObjectInsideTheElement) {
    WriteAsset("materials/green.json",
               R"({ "material": { "shader": "unlit", "properties": { "_Color": "#00ff00" } } })");
    // The element covers the upper half of the screen: pixels y 240..480.
    LoadUi(
        R"({ "name": "KnifeUI", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0.5], "AnchorMax": [1, 1],
                "SizeDelta": [0, 0] }, { "type": "UiModelView", "ViewAngles": [20, 30, 0] } ] })",
        R"(, { "name": "UIKnife_0", "tag": "Knife", "components": [ { "type": "MeshRenderer",
                "Mesh": null, "Material": "materials/green.json" } ] })");
    GameObject* knife = E().Find("UIKnife_0");
    knife->GetComponent<MeshRenderer>()->Mesh = MakeBox({0.2f, 1.5f, 0.1f});
    Frame before = Grab();
    EXPECT_GT(Count(before, {{0, 0}, {270, 240}}, 1, 128), 100); // in the main view at first

    E().Find("KnifeUI")->GetComponent<UiModelView>()->Show(knife);
    Frame f = Grab();
    const UiRect element{{0.0f, 240.0f}, {270.0f, 480.0f}};
    int inside = Count(f, element, 1, 128);
    EXPECT_GT(inside, 1500);                       // framed to fill a good part of the element
    EXPECT_EQ(Count(f, element, 1, 60, false), 0); // and gone from the main view
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(UiGlTest, AWorldCanvasDrawsInTheSceneFromTheCamera) {
    LoadUi("", R"(, { "name": "Title", "position": [0, 0, 0], "components": [ { "type": "Canvas", "RenderMode": "World",
            "ReferenceSize": [200, 100], "UnitsPerMeter": 100 } ],
          "children": [ { "name": "Plate", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0],
            "AnchorMax": [1, 1], "SizeDelta": [0, 0] }, { "type": "Image", "Color": "#ffff00" } ] } ] })");
    Frame f = Grab();
    EXPECT_TRUE(ColorNear(f.At(135, 240), {255, 255, 0}));
    EXPECT_TRUE(ColorNear(f.At(135, 400), {0, 0, 0}));
}

} // namespace
} // namespace bw::testing
