// The game played by a game controller alone, in the real content, its buttons
// going in as SDL reports them (controller events through the window's input
// mapping): the left stick and the D-pad walk the menu and step its carousels,
// A opens the corner buttons' popups, works the settings' two pages and plays,
// B closes each popup and leaves a run, and the game-over card is left by the
// D-pad and A. No key and no pointer is touched.
#include <SDL.h>
#include <gtest/gtest.h>

#include "gameplay/StartGame.h"
#include "platform/backend/sdl/SdlInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "storage/StoredSettings.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

using bladewheel::GameModeEnum;
using bladewheel::StartGame;
using bladewheel::StoredSettings;

class Controller : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Game();
        E().LoadScene("main", LoadMode::Single);
        ASSERT_TRUE(StepUntil([&] { return E().Find("MenuMan") != nullptr; }, 20));
        Step(2);
    }
    void Send(const SDL_Event& e) { _pad.Handle(e, E().GetInput(), E().ScreenSize(), E().ScreenSize()); }
    // A button pressed as a person presses it: down for six frames (100 ms), then up.
    void Press(SDL_GameControllerButton button) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.button = Uint8(button);
            Send(e);
            Step(down ? 6 : 1);
        }
    }
    // The left stick tipped all the way one way for six frames, then let go.
    void Tip(SDL_GameControllerAxis axis, int towards) {
        for (int value : {towards * 32767, 0}) {
            SDL_Event e{};
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.axis = Uint8(axis);
            e.caxis.value = Sint16(value);
            Send(e);
            Step(value ? 6 : 1);
        }
    }
    std::string Focused() {
        Button* b = E().GetSystem<UiSystem>()->FocusedButton(E());
        return b ? b->GetGameObject()->Name : std::string("(none)");
    }
    // Presses a D-pad direction until the focus is on `name` (a few presses at most).
    void WalkTo(SDL_GameControllerButton direction, const std::string& name) {
        for (int i = 0; i < 8 && Focused() != name; ++i) Press(direction);
        ASSERT_EQ(Focused(), name);
    }
    bool Loaded(const char* scene) { return E().IsSceneLoaded(scene); }
    SdlInput _pad;
};

TEST_F(Controller, EveryMenuScreenIsReachedAndWorkedByAControllerAlone) {
    ASSERT_EQ(Focused(), "PlayButton");
    // The stick walks up the carousel rows; the D-pad steps the wheel's.
    for (const char* row : {"TargetRow", "KnifeRow", "WheelRow"}) {
        Tip(SDL_CONTROLLER_AXIS_LEFTY, -1);
        EXPECT_EQ(Focused(), row);
    }
    const int wheel = StoredSettings::GetLastSelectedWheel();
    Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_NE(StoredSettings::GetLastSelectedWheel(), wheel) << "the wheel row stepped";
    Tip(SDL_CONTROLLER_AXIS_LEFTX, -1);
    EXPECT_EQ(StoredSettings::GetLastSelectedWheel(), wheel) << "and stepped back";

    // Settings: up to the corner, A opens it, its second page too; an option changes; B closes both.
    Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_LEFT, "SettingsButton");
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(StepUntil([&] { return Loaded("settings"); }, 20));
    Step(2);
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_UP, "MoreButton");
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(StepUntil([&] { return Loaded("moresettings"); }, 20));
    Step(2);
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_UP, "TextSizeRow");
    const int size = StoredSettings::TextSize();
    Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_NE(StoredSettings::TextSize(), size) << "the text size stepped";
    Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(StoredSettings::TextSize(), size);
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_UP, "ContrastRow");
    const bool contrast = StoredSettings::HighContrast();
    Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_NE(StoredSettings::HighContrast(), contrast) << "A worked the focused row";
    Press(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(StepUntil([&] { return !Loaded("moresettings"); }, 20)) << "B closed the second page";
    Step(2);
    if (Loaded("settings")) {
        Press(SDL_CONTROLLER_BUTTON_B);
        ASSERT_TRUE(StepUntil([&] { return !Loaded("settings"); }, 20)) << "B closed the settings";
    }
    Step(2);
    EXPECT_FALSE(E().QuitRequested()) << "B on a popup closes the popup, not the game";

    // The gifts' notice opens with A and closes with B (left and right on a
    // carousel row step it, so the way to the corner is up past the rows).
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_UP, "LeaderboardButton");
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "GiftsButton");
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(StepUntil([&] { return Loaded("notice"); }, 20));
    Step(2);
    Press(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(StepUntil([&] { return !Loaded("notice"); }, 20));
    Step(2);

    // A run: down to PLAY, A plays, A throws, B goes back to the menu.
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_DOWN, "PlayButton");
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Play; }, 120));
    Step(5);
    Press(SDL_CONTROLLER_BUTTON_A);
    Step(30);
    EXPECT_GE(StartGame::Score, 1) << "A threw a knife that stuck";
    Press(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(StepUntil([&] { return StartGame::Mode == GameModeEnum::Menu && E().Find("MenuMan"); }, 60));
    Step(2);

    // The game-over card: the D-pad reaches MENU and A presses it.
    ASSERT_EQ(Focused(), "PlayButton");
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Play; }, 120));
    StartGame::QuitGaming();
    ASSERT_TRUE(StepUntil([&] { return E().Find("OverlayMan") != nullptr; }, 300));
    Step(5);
    WalkTo(SDL_CONTROLLER_BUTTON_DPAD_DOWN, "QuitButton");
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(StepUntil([&] { return E().Find("MenuMan") != nullptr && !E().Find("OverlayMan"); }, 60));
    EXPECT_FALSE(E().QuitRequested());
}

} // namespace
} // namespace bw::testing
