// The sign-in prompt: a name typed through the input signs in, refusals keep
// the screen up with the reason, Cancel and Escape fail the sign-in, and the
// game under the screen sees neither the keys nor the taps. Played by the
// keyboard alone, a controller alone and one switch (the throw key on a
// letter), through the window's own key mapping; the on-screen keyboard's layout.
#include "ScreensTesting.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <vector>

#include "games_screens/NameSuggestion.h"

#include "platform/core/Translation.h"
#include "platform/services/PlayerName.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bw::testing {
namespace {

class SignInScreenTest : public ScreensFixture {
protected:
    SignInScreen& Prompt() { return *_screens.SignIn; }
    void Type(const std::string& text) {
        E().GetInput().PushText(text);
        Step();
    }
};

TEST_F(SignInScreenTest, TypingANameAndConfirmingSignsIn) {
    struct Case {
        const char* Name;
        bool UseReturn;
    };
    for (const Case& c : {Case{"Return", true}, Case{"the OK button", false}}) {
        SCOPED_TRACE(c.Name);
        StartSignIn();
        Step();
        ASSERT_TRUE(Prompt().IsOpen());
        EXPECT_TRUE(E().GetInput().TextInputOn()) << "the field has the focus and is edited";
        EXPECT_EQ(Prompt().ShownField(), Suggestion) << "a name is offered";
        EXPECT_TRUE(Prompt().Suggested());

        // The first character typed replaces the suggestion.

        // Typed text, with Backspace erasing whole characters (the e-acute is two bytes).
        Type("  Ad\xC3\xA9");
        E().GetInput().PushKey(Key::Backspace, true);
        E().GetInput().PushText("a ");
        Step();
        E().GetInput().PushKey(Key::Backspace, false);
        Step();
        EXPECT_EQ(Prompt().Field(), "  Ada ");
        EXPECT_EQ(Prompt().ShownField(), "  Ada ");
        EXPECT_FALSE(SignInResult.has_value());

        if (c.UseReturn) PressKey(Key::Return);
        else TapOn(Prompt().OkButton());
        ASSERT_TRUE(SignInResult.has_value());
        EXPECT_TRUE(*SignInResult);
        EXPECT_EQ(_games->PlayerName(), std::optional<std::string>("Ada")) << "the name is trimmed";
        EXPECT_FALSE(Prompt().IsOpen());
        EXPECT_FALSE(E().GetInput().TextInputOn());
        _games->SignOut();
    }
    EXPECT_TRUE(ClickLog::Hits().empty()) << "no tap reached the game's button";
    EXPECT_EQ(InputProbe::TouchFrames(), 0);
}

// At the largest text size, in every shipped language, each text of the prompt,
// the leaderboards and the server notice stays inside its box (a long translation shrinks).
TEST_F(SignInScreenTest, EveryTextFitsItsBoxInEveryLanguageAtTheLargestTextSize) {
    Screens();
    E().GetAccessibility().TextScale = 1.5f;
    auto checkTexts = [&](const char* where) {
        int checked = 0;
        std::vector<GameObject*> open;
        for (int i = 0; i < E().SceneCount(); ++i)
            for (GameObject* root : E().GetSceneAt(i)->GetRootObjects()) open.push_back(root);
        while (!open.empty()) {
            GameObject* obj = open.back();
            open.pop_back();
            if (!obj->ActiveInHierarchy()) continue;
            for (int c = 0; c < obj->ChildCount(); ++c) open.push_back(obj->Child(c));
            const Text* t = obj->GetComponent<Text>();
            if (!t || t->GetText().empty() || !E().IsSceneLoaded("games_screens") ||
                obj->GetScene() != E().GetSceneByName("games_screens"))
                continue;
            const Vec2 box = ResolvePlacement(*obj, E().ScreenSize()).Rect.Size();
            const TextLayoutResult& layout = t->Layout(box);
            EXPECT_LE(layout.WidestLine, box.x + 0.01f) << where << ": " << obj->Name << " \"" << t->GetText() << "\"";
            EXPECT_TRUE(layout.LineCount == 1 || layout.BlockHeight <= box.y + 0.01f) << where << ": " << obj->Name;
            ++checked;
        }
        EXPECT_GE(checked, 3) << where;
    };
    for (const LanguageInfo& language : ShippedLanguages()) {
        SCOPED_TRACE(language.Code);
        if (std::string_view(language.Code) == "en") Translation::UseCatalog("en", {});
        else ASSERT_TRUE(Translation::Use(language.Code, BuildAssets()).Ok());
        StartSignIn();
        Step(2);
        ASSERT_TRUE(Prompt().IsOpen());
        checkTexts("sign-in");
        TapOn(Prompt().KeyboardButton());
        ASSERT_TRUE(Prompt().KeyboardShown());
        checkTexts("on-screen keyboard");
        PressKey(Key::Escape);
        PressKey(Key::Escape);
        Step();
        _games->ShowLeaderboards();
        Step(2);
        checkTexts("leaderboards");
        PressKey(Key::Escape);
        Step();
        _screens.ServerNotice->Ask("boards.example-with-a-long-name.net:8443", "boards.example.org", [](bool) {});
        Step(2);
        checkTexts("server notice");
        PressKey(Key::Escape);
        Step();
    }
    Translation::UseCatalog("en", {});
    E().GetAccessibility().TextScale = 1.0f;
}

TEST_F(SignInScreenTest, ARefusedNameShowsTheReasonAndKeepsTheScreenOpen) {
    struct Case {
        const char* Name;
        std::string Typed;
        const char* Reason; // the service's own sentence
    };
    const Case cases[] = {
        {"empty", "", "Please enter a name"},
        {"only spaces", "   ", "Please enter a name"},
        {"broken UTF-8", "ab\xC3", "Names must be valid UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StartSignIn();
        Step();
        ASSERT_TRUE(Prompt().IsOpen());
        Type("\b"); // Backspace clears the suggestion
        if (!c.Typed.empty()) Type(c.Typed);
        PressKey(Key::Return);
        EXPECT_TRUE(Prompt().IsOpen());
        EXPECT_EQ(Prompt().ShownMessage(), c.Reason);
        EXPECT_EQ(Prompt().Field(), c.Typed) << "the text stays for the player to fix";
        EXPECT_FALSE(SignInResult.has_value()) << "the service asks again";
        Step(2);
        EXPECT_TRUE(Prompt().Asking());

        // Fixed: the sign-in goes through and the reason is gone next time.
        for (size_t i = 0; i < c.Typed.size(); ++i) E().GetInput().PushText("\b");
        Type("Grace");
        PressKey(Key::Return);
        ASSERT_TRUE(SignInResult.has_value());
        EXPECT_TRUE(*SignInResult);
        EXPECT_EQ(_games->PlayerName(), std::optional<std::string>("Grace"));
        EXPECT_FALSE(Prompt().IsOpen());
        _games->SignOut();
        StartSignIn();
        Step();
        EXPECT_EQ(Prompt().ShownMessage(), "");
        EXPECT_EQ(Prompt().Field(), Suggestion) << "a new sign-in offers a name afresh";
        Prompt().CancelPressed();
        Step();
    }
}

TEST_F(SignInScreenTest, TheFieldTakesAtMost24CharactersAndTypingClearsAStaleReason) {
    StartSignIn();
    Step();
    ASSERT_TRUE(Prompt().IsOpen());
    Type(std::string(30, 'x'));
    EXPECT_EQ(Prompt().Field(), std::string(24, 'x')) << "the field stops taking input at the longest name";
    Type("\xC3\xA9");
    EXPECT_EQ(Prompt().Field(), std::string(24, 'x'));
    for (int i = 0; i < 24; ++i) E().GetInput().PushText("\b");
    PressKey(Key::Return);
    ASSERT_EQ(Prompt().ShownMessage(), "Please enter a name");
    Type("G");
    EXPECT_EQ(Prompt().ShownMessage(), "") << "the reason was about the name before this letter";
    Prompt().CancelPressed();
    Step();
}

TEST_F(SignInScreenTest, CancelAndEscapeFailTheSignInAndEscapeStaysWithTheScreen) {
    struct Case {
        const char* Name;
        bool UseEscape;
    };
    for (const Case& c : {Case{"Cancel", false}, Case{"Escape", true}}) {
        SCOPED_TRACE(c.Name);
        StartSignIn();
        Step();
        ASSERT_TRUE(Prompt().IsOpen());
        Type("Someone");
        if (c.UseEscape) {
            // Held for several frames: the game never sees it, not even after the screen closed.
            E().GetInput().PushKey(Key::Escape, true);
            Step(6);
            E().GetInput().PushKey(Key::Escape, false);
            Step();
        } else {
            TapOn(Prompt().CancelButton());
        }
        ASSERT_TRUE(SignInResult.has_value());
        EXPECT_FALSE(*SignInResult);
        EXPECT_FALSE(_games->IsAuthenticated());
        EXPECT_FALSE(Prompt().IsOpen());
        EXPECT_FALSE(E().GetInput().TextInputOn());
        EXPECT_EQ(InputProbe::EscapeFrames(), 0);
    }
    EXPECT_TRUE(ClickLog::Hits().empty());

    // With the screen closed the game has its keys and taps back.
    E().GetInput().PushKey(Key::Escape, true);
    Step();
    EXPECT_EQ(InputProbe::EscapeFrames(), 1);
    TapAt({540, 300});
    EXPECT_EQ(ClickLog::Hits(), std::vector<int>{7});
}

TEST_F(SignInScreenTest, TheScreenSitsAboveTheGameAndCatchesEveryTap) {
    StartSignIn();
    Step();
    ASSERT_TRUE(Prompt().IsOpen());
    auto* canvas = Prompt().CanvasObject()->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(canvas->SortOrder, 30);
    // The UI's own hit test finds the screen everywhere, so taps could not reach the game even
    // if the screen did not take them.
    UiSystem* ui = E().GetSystem<UiSystem>();
    for (Vec2 p : {Vec2{5, 5}, Vec2{540, 960}, Vec2{1075, 1915}}) {
        UiHit hit = ui->HitTest(p);
        ASSERT_NE(hit.Object, nullptr);
        EXPECT_EQ(hit.Object->GetScene(), Prompt().CanvasObject()->GetScene());
    }
    // Buttons side by side inside the panel, on the screen.
    const UiRect ok = Prompt().OkButton()->GetGameObject()->GetComponent<RectTransform>()->ScreenRect();
    const UiRect cancel = Prompt().CancelButton()->GetGameObject()->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_LT(cancel.Max.x, ok.Min.x);
    EXPECT_GT(ok.Min.y, 0.0f);
    EXPECT_LT(ok.Max.x, 1080.0f);
    // In the style it was given.
    EXPECT_EQ(E().Find("SignInPanel")->GetComponent<Image>()->Color, Style.PanelColor);
    EXPECT_EQ(Prompt().OkButton()->GetGameObject()->GetComponent<Image>()->Color, Style.PrimaryButtonColor);

    for (Vec2 p : {Vec2{540, 300}, Vec2{100, 1800}, Vec2{540, 1100}}) TapAt(p);
    EXPECT_TRUE(Prompt().IsOpen()) << "a tap beside the buttons does nothing";
    EXPECT_TRUE(ClickLog::Hits().empty());
    EXPECT_EQ(InputProbe::TouchFrames(), 0);
}

TEST_F(SignInScreenTest, TheScreensSceneGoingAwayCancelsAndTheNextSignInBuildsItAgain) {
    StartSignIn();
    Step();
    ASSERT_TRUE(Prompt().IsOpen());
    E().UnloadScene("games_screens");
    Step(2);
    ASSERT_TRUE(SignInResult.has_value());
    EXPECT_FALSE(*SignInResult);
    EXPECT_FALSE(Prompt().IsOpen());
    EXPECT_FALSE(E().GetInput().TextInputOn());

    StartSignIn();
    Step();
    ASSERT_TRUE(Prompt().IsOpen());
    Type("Again");
    TapOn(Prompt().OkButton());
    ASSERT_TRUE(SignInResult.has_value());
    EXPECT_TRUE(*SignInResult);
}

TEST_F(SignInScreenTest, AMissingScreensSceneFailsTheSignInWithALoggedReason) {
    std::filesystem::remove(_assets.Path() / "scenes/games_screens.json");
    StartSignIn();
    Step(2);
    ASSERT_TRUE(SignInResult.has_value());
    EXPECT_FALSE(*SignInResult);
    EXPECT_FALSE(Prompt().IsOpen());
    bool logged = false;
    for (const Log::Line& line : Log::Captured())
        logged = logged || (line.Text.find("games_screens") != std::string::npos && line.Lvl == Log::Level::Error);
    EXPECT_TRUE(logged) << "the reason names the missing scene";
}

// Return presses the control the focus is on; on the field it answers with the
// name typed. The player moves the focus with Tab (field, keyboard key, Cancel, OK).
TEST_F(SignInScreenTest, ReturnPressesTheFocusedControlAndAnswersFromTheField) {
    struct Case {
        const char* Name;
        int Tabs;
        std::optional<bool> Result; // unset: not answered
        bool KeyboardUp;
    };
    const Case cases[] = {
        {"on the field", 0, true, false},
        {"on the keyboard key", 1, std::nullopt, true},
        {"on Cancel", 2, false, false},
        {"on OK", 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StartSignIn();
        Step();
        ASSERT_EQ(Focused(), "SignInField");
        for (auto [code, text] :
             {std::pair{SDL_SCANCODE_A, "A"}, std::pair{SDL_SCANCODE_D, "d"}, std::pair{SDL_SCANCODE_A, "a"}})
            HoldKey(code, text);
        EXPECT_EQ(Prompt().Field(), "Ada");
        for (int i = 0; i < c.Tabs; ++i) HoldKey(SDL_SCANCODE_TAB);
        HoldKey(SDL_SCANCODE_RETURN);
        EXPECT_EQ(SignInResult, c.Result);
        EXPECT_EQ(Prompt().KeyboardShown(), c.KeyboardUp);
        if (c.Result == true) {
            EXPECT_EQ(_games->PlayerName(), std::optional<std::string>("Ada"));
        }
        if (Prompt().IsOpen()) Prompt().CancelPressed();
        Step();
        _games->SignOut();
    }
    EXPECT_EQ(InputProbe::EscapeFrames(), 0);
}

// The rule for a throw key on a letter: while the field is edited (it has the
// focus, one-switch off) the letter types; on any other control it is the
// throw key and presses that control, as on the menus.
TEST_F(SignInScreenTest, ALetterThrowKeyTypesWhileTheFieldIsEditedAndPressesElsewhere) {
    Screens();
    E().GetInput().SetBindings({.Throw = Key::Z, .Back = Key::Escape});
    StartSignIn();
    Step();
    ASSERT_TRUE(Prompt().Editing());
    HoldKey(SDL_SCANCODE_Z, "z");
    HoldKey(SDL_SCANCODE_O, "o");
    EXPECT_EQ(Prompt().Field(), "zo");
    EXPECT_FALSE(SignInResult.has_value()) << "typing is not a press";
    // Tab, Tab, Tab: the focus on OK, the field no longer edited.
    for (int i = 0; i < 3; ++i) HoldKey(SDL_SCANCODE_TAB);
    ASSERT_EQ(Focused(), "SignInOkButton");
    EXPECT_FALSE(Prompt().Editing());
    EXPECT_FALSE(E().GetInput().TextInputOn());
    HoldKey(SDL_SCANCODE_Z, "z");
    ASSERT_EQ(SignInResult, std::optional<bool>(true)) << "the throw key pressed OK";
    EXPECT_EQ(_games->PlayerName(), std::optional<std::string>("zo"));
}

// One switch: the throw key on Z, scanning on. The screen opens with the focus
// on OK, so one press takes the suggested name; the keyboard key, reached by
// scanning, brings up the keys, which scanning goes over; the switch never types.
TEST_F(SignInScreenTest, OneSwitchTakesTheSuggestionWithOnePressOrSpellsANameOnTheKeys) {
    Screens();
    E().GetAccessibility().ScanInterval = 1.5f;
    E().GetInput().SetBindings({.Throw = Key::Z, .Back = Key::Escape});
    auto pressWhenFocused = [&](const std::string& name) {
        ASSERT_TRUE(StepUntil([&] { return Focused() == name; }, 60 * 90)) << name << " never came; at " << Focused();
        HoldKey(SDL_SCANCODE_Z, "z");
    };

    StartSignIn();
    Step();
    EXPECT_EQ(Focused(), "SignInOkButton");
    EXPECT_FALSE(E().GetInput().TextInputOn()) << "the throw key must stay a key";
    // The menus' pace: the focus rests its interval on each control, then moves on.
    Step(85);
    EXPECT_EQ(Focused(), "SignInOkButton");
    Step(6);
    EXPECT_EQ(Focused(), "SignInKeyboardButton") << "after OK, round again to the keyboard key (the field is passed)";
    StepUntil([&] { return Focused() == "SignInOkButton"; }, 60 * 10);
    HoldKey(SDL_SCANCODE_Z, "z");
    ASSERT_EQ(SignInResult, std::optional<bool>(true));
    EXPECT_EQ(_games->PlayerName(), std::optional<std::string>(Suggestion));
    _games->SignOut();

    StartSignIn();
    Step();
    pressWhenFocused("SignInKeyboardButton");
    ASSERT_TRUE(Prompt().KeyboardShown());
    EXPECT_FALSE(Prompt().Editing());
    EXPECT_FALSE(E().GetInput().TextInputOn());
    // Row, then key: the focus goes over the rows, and over the keys of the row picked.
    EXPECT_EQ(Focused(), "SignInKeyRow1");
    pressWhenFocused("SignInKeyRow2");
    EXPECT_EQ(Focused(), "SignInKeyA");
    pressWhenFocused("SignInKeyB");
    EXPECT_EQ(Focused(), "SignInKeyRow1") << "a key typed, the scan is back on the rows";
    pressWhenFocused("SignInKeyRow3");
    pressWhenFocused("SignInKeyO");
    EXPECT_EQ(Prompt().Field(), "Bo") << "a capital first, then small letters; no 'z' typed";
    // A row passed over without a press gives the rows back.
    pressWhenFocused("SignInKeyRow4");
    ASSERT_TRUE(StepUntil([&] { return Focused().starts_with("SignInKeyRow"); }, 60 * 20)) << Focused();
    EXPECT_EQ(Prompt().Field(), "Bo");
    pressWhenFocused("SignInKeyRow5");
    pressWhenFocused("SignInKeyDone");
    ASSERT_EQ(SignInResult, std::optional<bool>(true));
    EXPECT_EQ(_games->PlayerName(), std::optional<std::string>("Bo"));
    EXPECT_TRUE(ClickLog::Hits().empty()) << "the switch's taps stayed on the screen";
    E().GetAccessibility().ScanInterval = 0.0f;
}

// A controller alone: A on the field brings up the keys, the D-pad walks them,
// A types, B puts them away, and A on OK signs in; B on the screen cancels.
TEST_F(SignInScreenTest, AControllerAloneSpellsANameOnTheKeysAndSignsIn) {
    StartSignIn();
    Step();
    ASSERT_EQ(Focused(), "SignInField");
    HoldPad(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(Prompt().KeyboardShown());
    EXPECT_EQ(Focused(), "SignInKeyDone");
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_UP, "SignInKeyDelete");
    HoldPad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Prompt().Field(), "") << "delete clears the suggestion";
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_UP, "SignInKeyI");
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_LEFT, "SignInKeyE");
    HoldPad(SDL_CONTROLLER_BUTTON_A);
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_DOWN, "SignInKeyO");
    HoldPad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Prompt().Field(), "Eo");
    HoldPad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(Prompt().KeyboardShown()) << "B puts the keys away";
    ASSERT_TRUE(Prompt().IsOpen());
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_DOWN, "SignInCancelButton");
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "SignInOkButton");
    HoldPad(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(SignInResult, std::optional<bool>(true));
    EXPECT_EQ(_games->PlayerName(), std::optional<std::string>("Eo"));
    EXPECT_TRUE(ClickLog::Hits().empty());

    _games->SignOut();
    StartSignIn();
    Step();
    HoldPad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(SignInResult, std::optional<bool>(false));
    EXPECT_EQ(InputProbe::EscapeFrames(), 0);
}

// The on-screen keyboard fits below the panel on a phone's screens, at the
// largest text size, and mirrors for a right-to-left language.
TEST_F(SignInScreenTest, TheOnScreenKeyboardFitsBelowThePanelAndMirrorsRightToLeft) {
    Screens();
    E().GetAccessibility().TextScale = 1.5f;
    for (const char* language : {"en", "ar"}) {
        if (std::string_view(language) == "en") Translation::UseCatalog("en", {});
        else ASSERT_TRUE(Translation::Use(language, BuildAssets()).Ok());
        for (IVec2 screen : {IVec2{540, 960}, IVec2{1080, 2340}}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(screen.x) + "x" + std::to_string(screen.y));
            Backend().SetScreenSize(screen);
            StartSignIn();
            Step();
            TapOn(Prompt().KeyboardButton());
            ASSERT_TRUE(Prompt().KeyboardShown());
            auto rectOf = [&](const char* name) { return E().Find(name)->GetComponent<RectTransform>()->ScreenRect(); };
            const UiRect keyboard = rectOf("SignInKeyboard"), panel = rectOf("SignInPanel");
            EXPECT_GE(keyboard.Min.x, 0.0f);
            EXPECT_GE(keyboard.Min.y, 0.0f);
            EXPECT_LE(keyboard.Max.x, float(screen.x));
            EXPECT_LE(keyboard.Max.y, panel.Min.y) << "the keys leave the field and its reason in view";
            EXPECT_LE(panel.Max.y, float(screen.y));
            const bool rtl = std::string_view(language) == "ar";
            EXPECT_EQ(rectOf("SignInKeyA").Min.x > rectOf("SignInKeyB").Min.x, rtl) << "A comes first in reading order";
            EXPECT_EQ(rectOf("SignInKeyDone").Min.x < rectOf("SignInKeySpace").Min.x, rtl);
            Prompt().CancelPressed();
            Step();
        }
    }
    Translation::UseCatalog("en", {});
    E().GetAccessibility().TextScale = 1.0f;
}

// Every suggestion is a valid name that the on-screen keys can spell.
TEST(NameSuggestion, IsAValidNameOfTheKeyboardsCharacters) {
    std::set<std::string> seen;
    for (uint64_t seed = 0; seed < 500; ++seed) {
        const std::string name = SuggestPlayerName(seed);
        SCOPED_TRACE(name);
        EXPECT_EQ(ValidatePlayerName(name, nullptr), std::optional<std::string>(name));
        EXPECT_TRUE(
            std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
        seen.insert(name);
    }
    EXPECT_GT(seen.size(), 450u) << "different seeds, different names";
    EXPECT_EQ(SuggestPlayerName(7), SuggestPlayerName(7));
}

} // namespace
} // namespace bw::testing
