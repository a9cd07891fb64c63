// Widgets: the slider's clamped value and fill, text content, and tweens
// (alpha fades through ColorTarget, a scale pop that shows in the rect).
#include <cmath>
#include <limits>

#include "UiTesting.h"

#include "platform/core/Translation.h"
#include "platform/tween/TweenComponent.h"
#include "platform/tween/TweenPlayer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bw::testing {
namespace {

// Loads small scenes into a headless engine, changes a widget through its setters, the current
// language or a tween, and checks the values, rects and glyphs that come out. Most tests build a
// canvas with LoadCanvas, fetch components by object name and then read the result back. The
// language is shared by the whole process rather than held by the fixture, so the tests that
// change it end by switching back to "en". The tween tests also depend on frames being stepped,
// while the slider and translation checks read their results straight after the write. The last
// test skips LoadCanvas, because its scenes have to fail to load.
class WidgetTest : public UiFixture {
protected:
    // The children string is pasted as it stands into a JSON array, so several objects must be
    // separated by commas. Ui() comes before Load so that the UI is installed when the scene's
    // widgets are created. No frame is stepped here: a test that needs started components calls
    // Step itself.
    void LoadCanvas(const std::string& children) {
        WriteAsset("scenes/w.json", R"({ "objects": [ { "name": "Canvas", "components": [ { "type": "Canvas" } ],
            "children": [ )" + children +
                                        " ] } ] }");
        Ui();
        Load("w");
    }
};

// The slider finds its fill through the id "fill". The fill has a SizeDelta of zero, so its
// anchors alone decide its size, and these are what the tests check after a write.
const char* MeterTemplate = R"({ "name": "BonusSlider", "components": [
        { "type": "RectTransform", "SizeDelta": [800, 40] }, { "type": "Image", "Color": "#202020" },
        { "type": "Slider", "Value": %VALUE%, "Fill": "#fill" } ],
      "children": [ { "name": "Fill", "id": "fill", "components": [ { "type": "RectTransform",
        "AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0] }, { "type": "Image", "Color": "#ffcc00" } ] } ] })";

// The value replaces the placeholder without quotes, so it must be a valid JSON number: "2.5"
// gives "Value": 2.5.
std::string Meter(const std::string& value) {
    std::string s = MeterTemplate;
    s.replace(s.find("%VALUE%"), 7, value);
    return s;
}

TEST_F(WidgetTest, SliderValueIsClampedOnEveryWriteAndTheFillFollows) {
    LoadCanvas(Meter("2.5")); // a stored value above 1 reads as 1
    auto* slider = E().Find("BonusSlider")->GetComponent<Slider>();
    auto* fill = E().Find("Fill")->GetComponent<RectTransform>();
    EXPECT_EQ(slider->Value(), 1.0f);

    struct Case {
        float Written, Stored;
    };
    // NaN needs its own row because every ordered comparison with it is false, so a plain clamp
    // could let it through; it must be stored as 0.
    const Case cases[] = {{0.3f, 0.3f}, {1.0f, 1.0f},  {1.1f, 1.0f},
                          {0.0f, 0.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {1e30f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Written);
        slider->SetValue(c.Written);
        EXPECT_EQ(slider->Value(), c.Stored);
        // The stored value is used as the anchor itself, so exact equality holds: writing 0.3 puts
        // the fill's right anchor at 0.3, and writing 1.1 puts it at 1.
        EXPECT_EQ(fill->AnchorMax().x, c.Stored);
        EXPECT_EQ(fill->AnchorMin().x, 0.0f);
    }
    // The meter at 0.25: the fill covers the left quarter of its 800 units.
    slider->SetValue(0.1f);
    // Adding to the value read back is how a meter grows. The 800-unit slider is centred on x 540
    // and so starts at 140; a quarter of it is 200, which ends the fill at 340. The tolerance
    // covers the rounding of 0.1 + 0.15.
    slider->SetValue(slider->Value() + 0.15f);
    UiRect r = fill->ScreenRect();
    EXPECT_NEAR(r.Min.x, 140.0f, 0.01f);
    EXPECT_NEAR(r.Max.x, 340.0f, 0.01f);
}

TEST_F(WidgetTest, SliderDirectionsFillFromTheirStart) {
    LoadCanvas(Meter("0"));
    auto* slider = E().Find("BonusSlider")->GetComponent<Slider>();
    auto* fill = E().Find("Fill")->GetComponent<RectTransform>();
    // The direction is set before the value, so the checks see the fill as placed by a write in
    // that direction. From the right, 0.25 spans anchors 1 - 0.25 = 0.75 to 1.
    slider->Direction = SliderDirection::RightToLeft;
    slider->SetValue(0.25f);
    EXPECT_EQ(fill->AnchorMin().x, 0.75f);
    EXPECT_EQ(fill->AnchorMax().x, 1.0f);
    // Anchor y 0 is the bottom edge, so at 0.5 the fill takes the lower half.
    slider->Direction = SliderDirection::BottomToTop;
    slider->SetValue(0.5f);
    EXPECT_EQ(fill->AnchorMin().y, 0.0f);
    EXPECT_EQ(fill->AnchorMax().y, 0.5f);
}

TEST_F(WidgetTest, TextsShowTheCurrentLanguageAndFollowAChange) {
    LoadCanvas(R"({ "name": "Play", "components": [ { "type": "RectTransform" }, { "type": "Text", "Text": "PLAY" } ] },
      { "name": "Score", "components": [ { "type": "RectTransform" },
        { "type": "Text", "Text": "PLAY", "Translate": false } ] },
      { "name": "Data", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
      { "name": "Best", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
      { "name": "Choice", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] })");
    auto text = [&](const char* name) { return E().Find(name)->GetComponent<Text>(); };
    text("Data")->SetText("PLAY"); // a player called PLAY
    text("Best")->SetMessage("BEST {0}", {"86"});
    // Arguments marked true are translated themselves, so WHEEL becomes RAD in German. The pattern
    // names only {0} and {1}, so the third argument does not show.
    text("Choice")->SetMessage("{0} \u00b7 {1}", {{"WHEEL", true}, {"DOTS", true}, {"DOTS", false}});
    struct Case {
        const char* Language;
        const char* Play;
        const char* Best;
        const char* Choice;
    };
    // Going back to "en" after "de" shows that each text is translated from its source and not
    // from the words last shown.
    const Case cases[] = {{"en", "PLAY", "BEST 86", "WHEEL \u00b7 DOTS"},
                          {"de", "SPIELEN", "REKORD 86", "RAD \u00b7 PUNKTE"},
                          {"en", "PLAY", "BEST 86", "WHEEL \u00b7 DOTS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Language);
        ASSERT_TRUE(Translation::Use(c.Language, BuildAssets()).Ok());
        EXPECT_EQ(text("Play")->GetText(), c.Play);
        // The source stays the untranslated key whatever language is shown.
        EXPECT_EQ(text("Play")->Source(), "PLAY");
        EXPECT_EQ(text("Score")->GetText(), "PLAY");
        EXPECT_EQ(text("Data")->GetText(), "PLAY");
        EXPECT_EQ(text("Best")->GetText(), c.Best);
        EXPECT_EQ(text("Choice")->GetText(), c.Choice);
    }
    EXPECT_TRUE(text("Play")->IsMessage());
    EXPECT_FALSE(text("Data")->IsMessage());
    EXPECT_FALSE(text("Score")->IsMessage());
}

TEST_F(WidgetTest, ARightToLeftLanguageMirrorsTheLayout) {
    LoadCanvas(R"({ "name": "Corner", "components": [ { "type": "RectTransform", "AnchorMin": [0, 1],
        "AnchorMax": [0, 1], "Pivot": [0, 1], "SizeDelta": [200, 100], "AnchoredPosition": [40, -40] } ] },
      { "name": "Line", "components": [ { "type": "RectTransform", "SizeDelta": [1000, 100] },
        { "type": "Text", "Text": "ab", "AlignX": "Left", "Translate": false } ] })");
    auto* corner = E().Find("Corner")->GetComponent<RectTransform>();
    auto* line = E().Find("Line")->GetComponent<Text>();
    // Both left-to-right measurements are copied before the language changes, since the same
    // components are measured again afterwards.
    const UiRect ltr = corner->CanvasRect();
    const float ltrLeft = line->Layout(Vec2(1000.0f, 100.0f)).Glyphs.front().Box.Min.x;
    ASSERT_TRUE(Translation::Use("ar", BuildAssets()).Ok());
    // On a 1080-wide canvas the corner's x 40..240 becomes 840..1040. Only x mirrors; the top edge
    // stays where it was.
    const UiRect rtl = corner->CanvasRect();
    const float width = corner->GetCanvas()->RectFor(E().ScreenSize()).Size().x;
    // The top-left corner becomes the top-right one, at the same distance from the edge.
    EXPECT_NEAR(rtl.Min.x, width - ltr.Max.x, 0.5f);
    EXPECT_NEAR(rtl.Max.y, ltr.Max.y, 0.5f);
    // A left-aligned text starts at the right.
    const TextLayoutResult& shown = line->Layout(Vec2(1000.0f, 100.0f));
    // "Translate": false keeps the letters "ab", yet the line still follows the language's
    // direction.
    EXPECT_GT(shown.Glyphs.front().Box.Min.x, 800.0f);
    EXPECT_LT(ltrLeft, 50.0f);
    // Latin letters keep their order inside right-to-left text.
    ASSERT_EQ(shown.Glyphs.size(), 2u);
    EXPECT_LT(shown.Glyphs[0].Box.Min.x, shown.Glyphs[1].Box.Min.x);
    // An empty English catalog is enough to restore the left-to-right layout, and it keeps Arabic
    // from leaking into later tests.
    Translation::UseCatalog("en", {});
    EXPECT_NEAR(corner->CanvasRect().Min.x, ltr.Min.x, 0.5f);
}

TEST_F(WidgetTest, AlphaAndColourTweensDriveGraphicsThroughColorTarget) {
    LoadCanvas(R"({ "name": "MotivationText", "components": [ { "type": "RectTransform", "SizeDelta": [800, 200] },
        { "type": "Text", "Text": "Nice!", "Color": "#ffffff" },
        { "type": "Tween", "Tweens": [ { "Property": "Alpha", "To": [0, 0, 0, 0], "Duration": 1, "Ease": "Linear",
          "Id": "motivation" } ] } ] },
      { "name": "Flash", "components": [ { "type": "RectTransform" }, { "type": "Image", "Color": "#000000" },
        { "type": "Tween", "Tweens": [ { "Property": "Color", "To": [1, 0, 0, 1], "Duration": 1, "Ease": "Linear",
          "AutoPlay": true } ] } ] })");
    auto* text = E().Find("MotivationText")->GetComponent<Text>();
    auto* image = E().Find("Flash")->GetComponent<Image>();
    text->SetText("Unbelievable!");
    EXPECT_EQ(text->GetText(), "Unbelievable!");
    Step(); // components start: the image's tween plays by itself
    // The text's tween has no AutoPlay, so it is started by its id, one frame after the image's.
    // At the halfway check they have run about 30 and 31 of 60 frames, well within the 0.05
    // tolerance.
    bw::TweenPlayer::Of(E()).RestartById("motivation");
    Step(30); // half a second at 1/60 s
    EXPECT_NEAR(text->GetColor().a, 0.5f, 0.05f);
    EXPECT_NEAR(image->GetColor().r, 0.5f, 0.05f);
    // Together with the earlier steps this passes 60 frames, so both tweens have ended and must
    // rest on their end values.
    Step(40);
    EXPECT_NEAR(text->GetColor().a, 0.0f, 1e-4f);
    EXPECT_NEAR(image->GetColor().r, 1.0f, 1e-4f);
    EXPECT_NEAR(image->GetColor().g, 0.0f, 1e-4f);
    EXPECT_EQ(text->GetText(), "Unbelievable!");
}

TEST_F(WidgetTest, APunchOfTheScaleShowsInTheDrawnRect) {
    LoadCanvas(R"({ "name": "ScoreGamePlay", "components": [ { "type": "RectTransform", "SizeDelta": [200, 100] },
        { "type": "Image" },
        { "type": "Tween", "Tweens": [ { "Property": "PunchScale", "To": [0.5, 0.5, 0], "Duration": 0.5,
          "AutoPlay": true } ] } ] })");
    auto* rect = E().Find("ScoreGamePlay")->GetComponent<RectTransform>();
    float widest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        Step();
        // The widest frame is kept because the test does not fix when the peak comes. A full punch
        // of 0.5 would reach 300 units; more than 240, a scale of 1.2, is enough.
        widest = std::max(widest, rect->ScreenRect().Width());
        EXPECT_NEAR(rect->ScreenRect().Center().x, 540.0f, 0.01f); // around its pivot
    }
    EXPECT_GT(widest, 240.0f);
    // The punch lasts 0.5 s, or 30 frames, so after 30 more it is over and the scale must be back
    // at 1.
    Step(30);
    EXPECT_NEAR(rect->ScreenRect().Width(), 200.0f, 0.01f); // and back
}

TEST_F(WidgetTest, BadWidgetDataFailsTheFile) {
    struct Case {
        const char* Name;
        const char* Component;
        ErrorCode Code;
    };
    // Each component is the only one on its object. That is why "#self" fails as a fill: the id
    // resolves to an object that has no RectTransform.
    const Case cases[] = {
        {"zero font size", R"({ "type": "Text", "FontSize": 0 })", ErrorCode::InvalidValue},
        {"negative outline", R"({ "type": "Text", "OutlineWidth": -2 })", ErrorCode::InvalidValue},
        {"unknown alignment", R"({ "type": "Text", "AlignX": "Justify" })", ErrorCode::InvalidValue},
        {"negative radius", R"({ "type": "Image", "CornerRadius": -1 })", ErrorCode::InvalidValue},
        {"colour that is not one", R"({ "type": "Image", "Color": "#ff00zz" })", ErrorCode::InvalidValue},
        {"missing font file", R"({ "type": "Text", "Font": "fonts/Missing.ttf" })", ErrorCode::MissingAsset},
        {"fill without a rect", R"({ "type": "Slider", "Fill": "#self" })", ErrorCode::UnresolvedBinding},
        {"slider value not a number", R"({ "type": "Slider", "Value": "full" })", ErrorCode::WrongType},
        // An offscreen preview past twice the element's pixels only costs memory.
        {"preview resolution of 512", R"({ "type": "UiModelView", "Resolution": 512 })", ErrorCode::InvalidValue},
        {"preview resolution just past 2", R"({ "type": "UiModelView", "Resolution": 2.01 })", ErrorCode::InvalidValue},
        {"zero preview resolution", R"({ "type": "UiModelView", "Resolution": 0 })", ErrorCode::InvalidValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAsset("scenes/bad.json", std::string(R"({ "objects": [ { "name": "X", "id": "self", "components": [ )") +
                                          c.Component + "] } ] }");
        Ui();
        // LoadSceneNow hands back the result, so the error can be examined. The same file is
        // rewritten for each case, so each load has to read it afresh.
        auto r = E().LoadSceneNow("bad");
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, c.Code) << r.GetError().Message;
        // The message must name the scene file as well as carry the right code, so that whoever
        // edits the content can find the mistake.
        EXPECT_NE(r.GetError().Message.find("scenes/bad.json"), std::string::npos) << r.GetError().Message;
    }
}

} // namespace
} // namespace bw::testing
