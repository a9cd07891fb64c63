// Every shipped language on the real screens: the menu, the settings and
// gifts popups and the game-over card at a phone's size, every text in its
// box with every glyph in the font, every message translated; the texts the
// code sets (bests, share messages, motivation) fit their boxes too. The
// stored choice wins over the environment and survives a restart.
#include <gtest/gtest.h>

#include <cctype>

#include "RunFixture.h"
#include "frontend/ComfortSettings.h"
#include "frontend/Language.h"
#include "platform/core/Translation.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "storage/StoredSettings.h"

namespace bw::testing {
namespace {

// Whether a message has words to translate (not only "{0}" places, digits and symbols).
bool HasWords(const std::string& source) {
    std::string bare;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '{') {
            const size_t close = source.find('}', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        bare += source[i];
    }
    return std::any_of(bare.begin(), bare.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

class Languages : public Run, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        Translation::UseCatalog("en", {});
        Run::TearDown();
    }
    const LanguageInfo& Language() const { return ShippedLanguages()[size_t(GetParam())]; }

    // Checks one text where it stands: it fits its box, its glyphs are all in its
    // font, and a message with words is translated.
    void CheckText(const Text& text, const std::string& where) {
        const GameObject& obj = *text.GetGameObject();
        SCOPED_TRACE(where + ": " + obj.Name + " \"" + text.GetText() + "\"");
        const UiPlacement place = ResolvePlacement(obj, E().ScreenSize());
        const Vec2 box = place.Rect.Size();
        const TextLayoutResult& layout = text.Layout(box);
        // Every line within the width; the lines together within the height
        // (one line may reach past it by its font's ascent and descent: digits
        // set large, centred on their box).
        const bool fits =
            layout.WidestLine <= box.x + 0.01f && (layout.LineCount == 1 || layout.BlockHeight <= box.y + 0.01f);
        EXPECT_TRUE(fits) << "overflows its " << box.x << " x " << box.y << " box: " << layout.WidestLine << " x "
                          << layout.BlockHeight << " in " << layout.LineCount << " lines";
        EXPECT_FALSE(layout.BrokeWord && text.AutoShrink) << "a word is broken in two instead of the size shrinking";
        EXPECT_EQ(layout.MissingGlyphs, 0) << "glyphs missing from " << (text.DrawFont() ? text.DrawFont()->Path : "");
        if (text.IsMessage() && HasWords(text.Source()) && std::string_view(Language().Code) != "en") {
            EXPECT_TRUE(Translation::Has(text.Source())) << "\"" << text.Source() << "\" is shown untranslated";
        }
        ++_checked;
    }
    // Every text that shows now, in every loaded scene.
    void CheckScreen(const std::string& where) {
        const int before = _checked;
        std::vector<GameObject*> open;
        for (int i = 0; i < E().SceneCount(); ++i)
            for (GameObject* root : E().GetSceneAt(i)->GetRootObjects()) open.push_back(root);
        while (!open.empty()) {
            GameObject* obj = open.back();
            open.pop_back();
            if (!obj->ActiveInHierarchy()) continue;
            if (const Text* t = obj->GetComponent<Text>(); t && !t->GetText().empty()) CheckText(*t, where);
            for (int c = 0; c < obj->ChildCount(); ++c) open.push_back(obj->Child(c));
        }
        EXPECT_GT(_checked, before + 2) << where << ": hardly any texts found";
    }
    // A text set by code, with each of its messages in turn.
    void CheckMessages(const char* object, const std::vector<std::pair<const char*, std::vector<TextArg>>>& messages) {
        GameObject* obj = E().Find(object);
        ASSERT_NE(obj, nullptr) << object;
        Text* text = obj->GetComponent<Text>();
        ASSERT_NE(text, nullptr) << object;
        for (const auto& [source, args] : messages) {
            text->SetMessage(source, args);
            CheckText(*text, object);
        }
    }
    int _checked = 0;
};

TEST_P(Languages, EveryScreenFitsAndShowsEveryGlyph) {
    for (IVec2 screen : {IVec2(540, 960), IVec2(1080, 2340)}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        Backend().SetScreenSize(screen);
        bladewheel::ChooseLanguage(GetParam() + 1);
        ASSERT_EQ(Translation::Language(), Language().Code);
        Step(2);
        CheckScreen("menu");
        CheckMessages("MenuBestText", {{"BEST {0}", {"99999"}}});
        for (const char* popup : {"settings", "moresettings", "notice"}) {
            E().LoadScene(popup, LoadMode::Additive);
            ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded(popup); }, 20));
            Step(2);
            CheckScreen(popup);
            E().UnloadScene(popup);
            Step(2);
        }

        FailRun();
        ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
        Step(30);
        CheckScreen("game over");
        CheckMessages("GameBestText", {{"BEST {0}", {"99999"}}, {"NEW BEST", {}}});
        CheckMessages(
            "ShareMessage",
            {{"Saving...", {}}, {"Saved to {0}", {"bladewheel-20261224-235959.gif"}}, {"Could not save the GIF", {}}});
        std::vector<std::pair<const char*, std::vector<TextArg>>> cheers;
        for (const char* c :
             {"Nice", "Good job", "Wowzers", "Way to go", "That was close", "Superb", "Amazing", "You can do it",
              "Fantastic", "You rock", "Such skillz", "Keep 'em coming", "Epic", "Great"})
            cheers.push_back({c, {}});
        // The cheers show in a run, over the play view.
        if (StartGame::Motivation) {
            GameObject* shown = StartGame::Motivation->GetGameObject();
            for (GameObject* o = shown; o; o = o->Parent()) o->SetActive(true);
            for (const auto& [source, args] : cheers) {
                StartGame::Motivation->SetMessage(source, args);
                CheckText(*StartGame::Motivation.Get(), "motivation");
            }
        }
        E().LoadScene("main", LoadMode::Single);
        ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu") && !E().IsSceneLoaded("gameover"); }, 60));
        Step(2);
    }
}

std::string LanguageName(const ::testing::TestParamInfo<int>& info) {
    return ShippedLanguages()[size_t(info.param)].Code;
}

INSTANTIATE_TEST_SUITE_P(Shipped, Languages, ::testing::Range(0, int(ShippedLanguages().size())), LanguageName);

// Each carousel arrow points away from the row's middle, in both directions of
// layout: the button on the left shows "<", the one on the right ">" (in a
// mirrored layout the buttons trade places and their arrows turn with them).
TEST_F(Run, CarouselArrowsPointOutwardsInEitherDirectionOfLayout) {
    const auto& languages = ShippedLanguages();
    for (const char* code : {"en", "ar"}) {
        SCOPED_TRACE(code);
        const int choice = int(std::find_if(languages.begin(), languages.end(),
                                            [&](const LanguageInfo& l) { return std::string_view(l.Code) == code; }) -
                               languages.begin()) +
                           1;
        bladewheel::ChooseLanguage(choice);
        ASSERT_EQ(Translation::Language(), code);
        Step(2);
        const float middle = float(E().ScreenSize().x) * 0.5f;
        for (const char* row : {"Wheel", "Knife", "Target"}) {
            for (const char* side : {"Prev", "Next"}) {
                const std::string name = std::string(row) + side;
                SCOPED_TRACE(name);
                GameObject* button = E().Find(name);
                GameObject* label = E().Find(name + "Label");
                ASSERT_TRUE(button && label);
                const Text* text = label->GetComponent<Text>();
                ASSERT_NE(text, nullptr);
                const bool onLeft = button->GetComponent<RectTransform>()->ScreenRect().Center().x < middle;
                const TextLayoutResult& shown = text->Layout(ResolvePlacement(*label, E().ScreenSize()).Rect.Size());
                ASSERT_EQ(shown.Glyphs.size(), 1u);
                EXPECT_EQ(shown.Glyphs[0].GlyphIndex, text->DrawFont()->GlyphIndex(onLeft ? U'<' : U'>'))
                    << (onLeft ? "on the left" : "on the right") << ", pointing inwards";
            }
        }
    }
}

// The menu's best line stays clear of the wheel under it at every text size,
// on a short phone and a tall one: its letters end above the wheel's top edge
// as the menu camera shows it (the wheel's disc, projected).
TEST_F(Run, TheBestLineStaysClearOfTheWheelAtEveryTextSize) {
    GameObject* wheel = E().Find("Wheel");
    ASSERT_NE(wheel, nullptr);
    const auto* mesh = wheel->GetComponent<MeshRenderer>();
    ASSERT_TRUE(mesh && mesh->Mesh);
    const Vec3 extent = (mesh->Mesh->BoundsMax() - mesh->Mesh->BoundsMin()) * 0.5f;
    const float radius = std::max(extent.x, extent.y); // the disc faces the camera
    const Vec3 middle = mesh->Mesh->BoundsCenter();
    for (IVec2 screen : {IVec2(540, 960), IVec2(1080, 2340), IVec2(768, 1024)}) {
        for (int percent : {100, 125, 150}) {
            SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y) + " at " + std::to_string(percent) +
                         " %");
            Backend().SetScreenSize(screen);
            bladewheel::StoredSettings::SetTextSize(percent);
            bladewheel::ApplyComfortSettings(E());
            E().LoadScene("main", LoadMode::Single);
            ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu") && E().Find("MenuBestText"); }, 60));
            Step(3);
            GameObject* best = E().Find("MenuBestText");
            Text* text = best->GetComponent<Text>();
            text->SetMessage("BEST {0}", {"99999"});
            const UiPlacement place = ResolvePlacement(*best, screen);
            const TextLayoutResult& layout = text->Layout(place.Rect.Size());
            ASSERT_FALSE(layout.Glyphs.empty());
            // A glyph's box holds its distance field's padding; the letter and
            // its outline (the high-contrast one is the widest) end inside it.
            const float padding = float(Font::SdfPadding) * text->LaidOutSize() / float(Font::SdfBaseSize);
            const float outline = std::max(float(text->OutlineWidth), text->LaidOutSize() * 0.06f);
            float inkBottom = 1e9f, inkTop = -1e9f; // canvas units, y up
            for (const PlacedGlyph& g : layout.Glyphs) {
                inkBottom = std::min(inkBottom, place.Rect.Min.y + g.Box.Min.y + padding - outline);
                inkTop = std::max(inkTop, place.Rect.Min.y + g.Box.Max.y - padding + outline);
            }
            const float scale = best->GetComponent<RectTransform>()->GetCanvas()->ScaleFor(screen);
            const float textBottom = inkBottom * scale, textTop = inkTop * scale; // pixels, y up

            GameObject* wheelNow = E().Find("Wheel");
            Camera* camera = E().Find("cmPlayCam")->GetComponent<Camera>();
            const Vec3 centre = wheelNow->GetTransform().TransformPoint(middle);
            const float worldRadius = radius * wheelNow->GetTransform().LossyScale().x;
            const float wheelTop = camera->WorldToScreenPoint(centre + Vec3(0, worldRadius, 0), screen).y;
            const float wheelBottom = camera->WorldToScreenPoint(centre - Vec3(0, worldRadius, 0), screen).y;
            const float margin = float(screen.y) * 0.005f;
            EXPECT_TRUE(textBottom > wheelTop + margin || textTop < wheelBottom - margin)
                << "the best line's letters span " << textBottom << " to " << textTop << " px, the wheel "
                << wheelBottom << " to " << wheelTop;
            // Below the wheel it stays above the carousel's card.
            const UiRect card = E().Find("CarouselCard")->GetComponent<RectTransform>()->ScreenRect();
            EXPECT_GT(textBottom, card.Max.y + margin) << "the best line reaches into the carousel's card";
        }
    }
    bladewheel::StoredSettings::SetTextSize(100);
    bladewheel::ApplyComfortSettings(E());
}

TEST_F(Run, TheStoredLanguageWinsOverTheEnvironmentAndComesBackAfterARestart) {
    // The environment asks for German (the fixture's LANGUAGE=en aside).
    setenv("LANGUAGE", "de", 1);
    bladewheel::ChooseLanguage(0);
    EXPECT_EQ(Translation::Language(), "de");
    KeyValueStore& store = *E().Find<KeyValueStore>();
    EXPECT_EQ(store.GetInt("Language", -1), 0);
    // The player picks Polish: stored at once, shown at once.
    const auto& languages = ShippedLanguages();
    const int polish = int(std::find_if(languages.begin(), languages.end(),
                                        [](const LanguageInfo& l) { return std::string_view(l.Code) == "pl"; }) -
                           languages.begin()) +
                       1;
    bladewheel::ChooseLanguage(polish);
    EXPECT_EQ(Translation::Language(), "pl");
    EXPECT_EQ(store.GetInt("Language", -1), polish);
    GameObject* play = E().Find("PlayButtonLabel");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetComponent<Text>()->GetText(), "GRAJ");
    // A reload of "main" (the next launch's path) keeps it; a damaged value reads as the system's.
    Translation::UseCatalog("en", {});
    E().LoadScene("main", LoadMode::Single);
    Step(3);
    EXPECT_EQ(Translation::Language(), "pl");
    E().Find<KeyValueStore>()->SetInt("Language", 999);
    EXPECT_EQ(bladewheel::StoredSettings::GetLanguage(), 0);
    EXPECT_EQ(bladewheel::LanguageChoiceName(0), "SYSTEMOWY");
    EXPECT_EQ(bladewheel::LanguageChoiceName(polish), "Polski");
    setenv("LANGUAGE", "en", 1);
}

} // namespace
} // namespace bw::testing
