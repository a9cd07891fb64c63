// Taps: a synthetic touch through engine.GetInput() reaches the topmost
// button under it, once, on release over the same button.
#include "UiTesting.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace bw::testing {
namespace {

// Two overlapping buttons: "Under" spans x 340..740, "Over" (a later sibling,
// drawn on top) x 440..840, both y 860..1060 on the 1080 x 1920 screen.
const std::string UnderButton = ButtonJson("Under", 1, R"("SizeDelta": [400, 200])");
const std::string OverButton = ButtonJson("Over", 2, R"("SizeDelta": [400, 200], "AnchoredPosition": [100, 0])");
constexpr Vec2 OnBoth{500, 960};
constexpr Vec2 OnUnderOnly{380, 960};
constexpr Vec2 OnNeither{100, 100};

class TapTest : public UiFixture {
protected:
    // The log object, a canvas with the given children, and optionally a second canvas.
    void LoadScene(const std::string& children, const std::string& canvasFields = "", const std::string& more = "") {
        WriteAsset("scenes/taps.json",
                   R"({ "objects": [ { "name": "Log", "id": "log", "components": [ { "type": "ClickLog" } ] },
            { "name": "Canvas", "components": [ { "type": "Canvas" )" +
                       canvasFields + R"( } ],
              "children": [ )" +
                       children + R"( ] } )" + more + " ] }");
        Ui();
        Load("taps");
        Step();
    }
    static std::vector<int> Hits() { return ClickLog::Hits(); }
};

TEST_F(TapTest, TheTopmostButtonClicksOnceAndTheOneUnderItDoesNot) {
    LoadScene(UnderButton + "," + OverButton);
    TapAt(OnBoth);
    EXPECT_EQ(Hits(), std::vector<int>{2});
    Step(5); // nothing more once released
    EXPECT_EQ(Hits(), std::vector<int>{2});
    TapAt(OnUnderOnly);
    EXPECT_EQ(Hits(), (std::vector<int>{2, 1}));
    TapAt(OnNeither);
    EXPECT_EQ(Hits(), (std::vector<int>{2, 1}));
}

TEST_F(TapTest, AClickNeedsTheSameButtonAtPressAndRelease) {
    LoadScene(UnderButton + "," + OverButton);
    Input& in = E().GetInput();
    // Held for a while, released over the button: one click at the release.
    in.PushTouchDown(0, OnBoth);
    Step(10);
    EXPECT_TRUE(Hits().empty());
    in.PushTouchUp(0, OnBoth);
    Step();
    EXPECT_EQ(Hits(), std::vector<int>{2});

    struct Case {
        const char* Name;
        Vec2 Down, Up;
    };
    const Case misses[] = {
        {"pressed, dragged off, released outside", OnBoth, OnNeither},
        {"pressed outside, released on it", OnNeither, OnBoth},
        {"pressed on one, released on another", OnUnderOnly, {800, 960}},
    };
    for (const Case& c : misses) {
        SCOPED_TRACE(c.Name);
        ClickLog::Hits().clear();
        in.PushTouchDown(0, c.Down);
        Step();
        in.PushTouchMove(0, c.Up);
        Step();
        in.PushTouchUp(0, c.Up);
        Step(2);
        EXPECT_TRUE(Hits().empty());
    }
}

TEST_F(TapTest, HiddenCanvasesAndObjectsGetNoTapsAndBlockNothing) {
    LoadScene(UnderButton + "," + OverButton, "",
              R"(, { "name": "Popup", "components": [ { "type": "Canvas", "SortOrder": 5 } ], "children": [ )" +
                  ButtonJson("Cover", 3, R"("SizeDelta": [1080, 400])") + " ] }");
    TapAt(OnBoth);
    EXPECT_EQ(Hits(), std::vector<int>{3}); // the higher canvas covers both

    E().Find("Popup")->SetActive(false);
    TapAt(OnBoth);
    EXPECT_EQ(Hits(), (std::vector<int>{3, 2}));

    E().Find("Over")->SetActive(false);
    TapAt(OnBoth);
    EXPECT_EQ(Hits(), (std::vector<int>{3, 2, 1}));

    E().Find("Canvas")->SetActive(false);
    TapAt(OnBoth);
    EXPECT_EQ(Hits(), (std::vector<int>{3, 2, 1}));
}

TEST_F(TapTest, SortOrderRanksCanvasesBeforeSceneOrder) {
    // The first canvas in the scene sorts above the later one.
    LoadScene(UnderButton, R"(, "SortOrder": 1)",
              R"(, { "name": "Later", "components": [ { "type": "Canvas" } ], "children": [ )" +
                  ButtonJson("Below", 4, R"("SizeDelta": [1080, 400])") + " ] }");
    TapAt(OnUnderOnly);
    EXPECT_EQ(Hits(), std::vector<int>{1});
}

TEST_F(TapTest, ANonInteractableButtonSwallowsTheTap) {
    LoadScene(UnderButton + "," + OverButton);
    auto* over = E().Find("Over")->GetComponent<Button>();
    over->Interactable = false;
    TapAt(OnBoth);
    over->Click();
    EXPECT_TRUE(Hits().empty());
    TapAt(OnUnderOnly);
    EXPECT_EQ(Hits(), std::vector<int>{1});
    Step();
    EXPECT_EQ(E().Find("Over")->GetComponent<Image>()->Tint(), over->DisabledColor);
}

TEST_F(TapTest, ChildrenRouteTapsToTheirButtonAndTextLetsThemThrough) {
    // A button with an icon image and a label on top; a plain image panel blocks what it covers.
    LoadScene(R"({ "name": "Play", "components": [ { "type": "RectTransform", "SizeDelta": [400, 200] },
                   { "type": "Image" },
                   { "type": "Button", "OnClick": [ { "target": "#log", "component": "ClickLog", "method": "Hit", "arg": 7 } ] } ],
                 "children": [
                   { "name": "Icon", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [0.3, 1],
                       "SizeDelta": [0, 0] }, { "type": "Image" } ] },
                   { "name": "Label", "components": [ { "type": "RectTransform", "SizeDelta": [1000, 200] },
                       { "type": "Text", "Text": "PLAY" } ] } ] },
               { "name": "Blocker", "components": [ { "type": "RectTransform", "SizeDelta": [100, 100],
                   "AnchoredPosition": [150, 0] }, { "type": "Image", "Color": "#00000000" } ] })");
    TapAt({360, 960}); // on the icon
    TapAt({540, 960}); // on the label, over the button
    EXPECT_EQ(Hits(), (std::vector<int>{7, 7}));
    TapAt({100, 960}); // on the label only: text catches nothing
    TapAt({690, 960}); // on the transparent blocker over the button
    EXPECT_EQ(Hits(), (std::vector<int>{7, 7}));
}

TEST_F(TapTest, APressedButtonShowsThePressedTintWhileHeldOverIt) {
    LoadScene(UnderButton);
    auto* image = E().Find("Under")->GetComponent<Image>();
    auto* button = E().Find("Under")->GetComponent<Button>();
    Input& in = E().GetInput();
    in.PushTouchDown(0, OnUnderOnly);
    Step();
    EXPECT_TRUE(button->Pressed());
    EXPECT_EQ(image->Tint(), button->PressedColor);
    EXPECT_EQ(image->DrawColor(), image->Color * button->PressedColor);
    in.PushTouchMove(0, OnNeither);
    Step();
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(image->Tint(), button->NormalColor);
    in.PushTouchMove(0, OnUnderOnly);
    Step();
    EXPECT_TRUE(button->Pressed());
    in.PushTouchUp(0, OnUnderOnly);
    Step();
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(image->Tint(), button->NormalColor);
    EXPECT_EQ(Hits(), std::vector<int>{1});
}

TEST_F(TapTest, AClickThatDestroysItsButtonRunsOnceAndLeavesNothingPressed) {
    LoadScene(UnderButton);
    E().GetInput().PushTouchDown(0, OnUnderOnly);
    Step();
    E().DestroyImmediate(E().Find("Under"));
    E().GetInput().PushTouchUp(0, OnUnderOnly);
    Step(2);
    EXPECT_TRUE(Hits().empty());
    EXPECT_EQ(Problems(), 0);
}

} // namespace
} // namespace bw::testing
