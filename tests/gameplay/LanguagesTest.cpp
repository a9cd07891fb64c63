// Every shipped language on the real screens: the menu, the settings and
// gifts popups and the game-over card at a phone's size, every text in its
// box with every glyph in the font, every message translated; the texts the
// code sets (bests, share messages, motivation) fit their boxes too. The
// stored choice wins over the environment and survives a restart.
#include <gtest/gtest.h>

#include <cctype>

#include "frontend/Language.h"
#include "platform/core/Translation.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "RunFixture.h"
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
        const bool fits = layout.WidestLine <= box.x + 0.01f && (layout.LineCount == 1 || layout.BlockHeight <= box.y + 0.01f);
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
        CheckMessages("ShareMessage", {{"Saving...", {}},
                                       {"Saved to {0}", {"bladewheel-20261224-235959.gif"}},
                                       {"Could not save the GIF", {}}});
        std::vector<std::pair<const char*, std::vector<TextArg>>> cheers;
        for (const char* c : {"Nice", "Good job", "Wowzers", "Way to go", "That was close", "Superb", "Amazing",
                              "You can do it", "Fantastic", "You rock", "Such skillz", "Keep 'em coming", "Epic", "Great"})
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
                           languages.begin()) + 1;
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
