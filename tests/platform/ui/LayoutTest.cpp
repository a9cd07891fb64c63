// Layout: where anchors, pivots, the reference size and transforms put rects
// on screens of different shapes, computed headless.
#include "UiTesting.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace bw::testing {
namespace {

// Loads small JSON scenes, sets the test backend's screen size and compares the resulting screen
// rects with values worked out by hand. Rects are in screen pixels with y growing upwards from the
// bottom edge, while the JSON sizes and offsets are in canvas units, so expected numbers include
// the canvas scale. Tests load the scene first and set the screen size afterwards, which means
// that layout has to follow the current screen and not the one present at load time.
class LayoutTest : public UiFixture {
protected:
    // One canvas holding the elements of the JSON children list.
    void LoadCanvas(const std::string& children, const std::string& canvasFields = "") {
        // Both arguments are pasted in as raw JSON. The canvas fields follow the type field
        // directly, so a non-empty value must begin with a comma; children is a comma-separated
        // list without its brackets.
        WriteAsset("scenes/ui.json", R"({ "objects": [ { "name": "Canvas", "components": [ { "type": "Canvas" )" +
                                         canvasFields + R"( } ], "children": [ )" + children + R"( ] } ] })");
        Load("ui");
    }
    // EXPECT_NE records a failure without leaving the function, so a missing object needs the
    // empty rect as a fallback. A named object must carry a RectTransform.
    UiRect ScreenRectOf(const char* name) {
        GameObject* o = E().Find(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->GetComponent<RectTransform>()->ScreenRect() : UiRect{};
    }
};

// The tolerance of a hundredth of a pixel absorbs float rounding from scales such as 0.5625.
void ExpectRect(const UiRect& r, Vec2 min, Vec2 max) {
    EXPECT_NEAR(r.Min.x, min.x, 0.01f);
    EXPECT_NEAR(r.Min.y, min.y, 0.01f);
    EXPECT_NEAR(r.Max.x, max.x, 0.01f);
    EXPECT_NEAR(r.Max.y, max.y, 0.01f);
}

// On the 1080x1920 reference screen, Play's anchor is (540, 0) and its pivot is its bottom centre,
// so it spans x 540 ± 200 and y 300 to 500. Title hangs from the top: 1920 - 50 = 1870 down to
// 1770. Panel's anchors stretch over the canvas, so its negative SizeDelta shrinks it: 1080 - 100
// = 980 wide, centred from 50 to 1030.
const char* Elements = R"(
    { "name": "Play", "components": [ { "type": "RectTransform", "AnchorMin": [0.5, 0], "AnchorMax": [0.5, 0],
        "Pivot": [0.5, 0], "SizeDelta": [400, 200], "AnchoredPosition": [0, 300] } ] },
    { "name": "Title", "components": [ { "type": "RectTransform", "AnchorMin": [0.5, 1], "AnchorMax": [0.5, 1],
        "Pivot": [0.5, 1], "SizeDelta": [600, 100], "AnchoredPosition": [0, -50] } ] },
    { "name": "Panel", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1],
        "SizeDelta": [-100, -100] } ] })";

// Expected corners are in pixels after scaling. On the wide screen the canvas centre is 3413.33 /
// 2 = 1706.67, so Play's left edge is (1706.67 - 200) x 0.5625 = 847.5.
struct ScreenCase {
    const char* Name;
    IVec2 Screen;
    Vec2 PlayMin, PlayMax;   // bottom-anchored button
    Vec2 TitleMin, TitleMax; // top-anchored text
    Vec2 PanelMin, PanelMax; // stretched with a 50-unit margin
};

// Expand scaling: scale = min(w / 1080, h / 1920); the canvas is screen / scale.
const ScreenCase Screens[] = {
    {"reference 1080x1920", {1080, 1920}, {340, 300}, {740, 500}, {240, 1770}, {840, 1870}, {50, 50}, {1030, 1870}},
    {"half 540x960", {540, 960}, {170, 150}, {370, 250}, {120, 885}, {420, 935}, {25, 25}, {515, 935}},
    // Tall: the canvas grows to 1080 x 2160, bottom things stay, top things follow the top.
    {"tall 1080x2160", {1080, 2160}, {340, 300}, {740, 500}, {240, 2010}, {840, 2110}, {50, 50}, {1030, 2110}},
    // Wide: the canvas is 3413.3 x 1920 at scale 0.5625; the button stays centred at the bottom.
    {"wide 1920x1080",
     {1920, 1080},
     {847.5f, 168.75f},
     {1072.5f, 281.25f},
     {791.25f, 995.625f},
     {1128.75f, 1051.875f},
     {28.125f, 28.125f},
     {1891.875f, 1051.875f}},
};

TEST_F(LayoutTest, AnchorsAndReferenceSizePlaceRectsOnEveryScreen) {
    LoadCanvas(Elements);
    for (const ScreenCase& c : Screens) {
        SCOPED_TRACE(c.Name);
        // The scene stays loaded between cases, so a rect kept from the previous screen size would
        // fail here.
        Backend().SetScreenSize(c.Screen);
        ExpectRect(ScreenRectOf("Play"), c.PlayMin, c.PlayMax);
        ExpectRect(ScreenRectOf("Title"), c.TitleMin, c.TitleMax);
        ExpectRect(ScreenRectOf("Panel"), c.PanelMin, c.PanelMax);
    }
}

TEST_F(LayoutTest, MatchWidthKeepsTheWidthAndCropsHeight) {
    LoadCanvas(Elements, R"(, "ScaleMode": "MatchWidth")");
    Backend().SetScreenSize({540, 1200}); // scale 0.5, canvas 1080 x 2400
    // The top edge is (2400 - 50) x 0.5 = 1175 and the bottom edge (2400 - 150) x 0.5 = 1125; x is
    // (540 ± 300) x 0.5.
    ExpectRect(ScreenRectOf("Title"), {120, 1125}, {420, 1175});
    EXPECT_FLOAT_EQ(E().Find("Canvas")->GetComponent<Canvas>()->Scale(), 0.5f);
}

TEST_F(LayoutTest, ChildrenLayOutInTheirParentsRect) {
    LoadCanvas(R"({ "name": "Box", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [0, 0],
        "Pivot": [0, 0], "SizeDelta": [400, 200], "AnchoredPosition": [100, 100] } ],
      "children": [ { "name": "Half", "components": [ { "type": "RectTransform", "AnchorMin": [0.5, 0],
        "AnchorMax": [1, 1], "SizeDelta": [0, 0] } ] },
        { "name": "Plain", "children": [ { "name": "Deep", "components": [ { "type": "RectTransform",
          "AnchorMin": [0, 1], "AnchorMax": [0, 1], "Pivot": [0, 1], "SizeDelta": [50, 50] } ] } ] } ] })");
    Backend().SetScreenSize({1080, 1920});
    // Box covers (100, 100) to (500, 300). Half's anchors take the right half of that width, from
    // 100 + 0.5 x 400 = 300, and the full height.
    ExpectRect(ScreenRectOf("Half"), {300, 100}, {500, 300});
    // An object without a RectTransform passes its parent's rect through.
    ExpectRect(ScreenRectOf("Deep"), {100, 250}, {150, 300});
}

TEST_F(LayoutTest, TransformScaleAndOffsetApplyAroundThePivotAndReachChildren) {
    LoadCanvas(R"({ "name": "Meter", "components": [ { "type": "RectTransform", "SizeDelta": [200, 100] } ],
      "children": [ { "name": "Fill", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0],
        "AnchorMax": [0.5, 1], "SizeDelta": [0, 0] } ] } ] })");
    Backend().SetScreenSize({1080, 1920});
    GameObject* meter = E().Find("Meter");
    // Meter gives neither anchors nor pivot, so this also pins the defaults: centred on (540,
    // 960), hence 540 ± 100 by 960 ± 50.
    ExpectRect(ScreenRectOf("Meter"), {440, 910}, {640, 1010});
    meter->GetTransform().SetLocalScale(Vec3(2.0f)); // a pulse: grows around its centre
    ExpectRect(ScreenRectOf("Meter"), {340, 860}, {740, 1060});
    // Fill has no scale of its own. It still covers the left half of Meter's doubled rect, 340 to
    // 540.
    ExpectRect(ScreenRectOf("Fill"), {340, 860}, {540, 1060});
    meter->GetTransform().SetLocalPosition(Vec3(10, -20, 0));
    // The local position is added to the layout's placement and does not replace it: 340 + 10 =
    // 350 and 860 - 20 = 840.
    ExpectRect(ScreenRectOf("Meter"), {350, 840}, {750, 1040});
    EXPECT_TRUE(meter->GetComponent<RectTransform>()->ContainsScreenPoint({360, 850}));
    // x = 345 was inside before the shift, when the left edge was 340, so the hit test must use
    // the moved rect.
    EXPECT_FALSE(meter->GetComponent<RectTransform>()->ContainsScreenPoint({345, 850}));
}

TEST_F(LayoutTest, RotationTurnsTheRectAroundItsPivot) {
    LoadCanvas(R"({ "name": "Bar", "rotation": [0, 0, 90], "components": [ { "type": "RectTransform",
        "SizeDelta": [200, 20] } ] })");
    Backend().SetScreenSize({1080, 1920});
    // A quarter turn about the centre (540, 960) swaps the extents: 200 x 20 becomes 20 wide and
    // 200 tall.
    ExpectRect(ScreenRectOf("Bar"), {530, 860}, {550, 1060});
    auto* rect = E().Find("Bar")->GetComponent<RectTransform>();
    // This point lies outside the unrotated rect, whose y range is only 950 to 970.
    EXPECT_TRUE(rect->ContainsScreenPoint({540, 1050}));
    EXPECT_FALSE(rect->ContainsScreenPoint({630, 960})); // inside the unrotated rect only
}

// The tall-screen nudge: the lower-left anchor's y becomes a fraction of the parent's height.
TEST_F(LayoutTest, WritingTheLowerAnchorMovesTheRectsLowerEdge) {
    LoadCanvas(R"({ "name": "Header", "components": [ { "type": "RectTransform", "AnchorMin": [0.1, 0.8],
        "AnchorMax": [0.9, 1], "SizeDelta": [0, 0] } ] })");
    Backend().SetScreenSize({1080, 2160});
    auto* rect = E().Find("Header")->GetComponent<RectTransform>();
    // With a zero SizeDelta the edges sit exactly on the anchors: 0.1 x 1080 = 108 and 0.8 x 2160
    // = 1728.
    ExpectRect(rect->ScreenRect(), {108, 1728}, {972, 2160});
    Vec2 a = rect->AnchorMin();
    // The setter takes both coordinates, so x is read back and passed on unchanged. The lower edge
    // becomes 0.9 x 2160 = 1944 while the upper one stays.
    rect->SetAnchorMin({a.x, 0.9f});
    EXPECT_EQ(rect->AnchorMin(), Vec2(0.1f, 0.9f));
    EXPECT_EQ(rect->AnchorMax(), Vec2(0.9f, 1.0f));
    ExpectRect(rect->ScreenRect(), {108, 1944}, {972, 2160});
}

TEST_F(LayoutTest, BadLayoutDataFailsTheFileWithItsPlace) {
    struct Case {
        const char* Name;
        const char* Component;
        ErrorCode Code;
    };
    const Case cases[] = {
        {"zero reference size", R"({ "type": "Canvas", "ReferenceSize": [0, 1920] })", ErrorCode::InvalidValue},
        {"unknown scale mode", R"({ "type": "Canvas", "ScaleMode": "Stretch" })", ErrorCode::InvalidValue},
        {"anchor not a vector", R"({ "type": "RectTransform", "AnchorMin": "bottom" })", ErrorCode::WrongType},
        {"unknown field", R"({ "type": "RectTransform", "Anchor": [0, 0] })", ErrorCode::UnknownField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case overwrites the same scene file, so the path expected in the message is the
        // same for all of them.
        WriteAsset("scenes/bad.json",
                   std::string(R"({ "objects": [ { "name": "X", "components": [ )") + c.Component + "] } ] }");
        auto r = E().LoadSceneNow("bad");
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, c.Code) << r.GetError().Message;
        EXPECT_NE(r.GetError().Message.find("scenes/bad.json"), std::string::npos) << r.GetError().Message;
        // The faulty component is the first one of the first object, which fixes the JSON path the
        // error must carry.
        EXPECT_NE(r.GetError().Message.find("/objects/0/components/0"), std::string::npos) << r.GetError().Message;
    }
}

} // namespace
} // namespace bw::testing
