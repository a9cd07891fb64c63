// One-switch play, in the real content: with the option on, the menus' focus
// moves on by itself and a single key, the throw key, does everything - it
// opens the settings and their second page, changes an option, closes both,
// plays, throws, and leaves the game-over card. The key goes in as the
// keyboard sends it (an SDL key event through the window's input mapping),
// bound to Z, so Space and Return are never touched.
#include <SDL.h>
#include <gtest/gtest.h>

#include "frontend/ComfortSettings.h"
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

class OneSwitch : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Game();
        StoredSettings::SetOneSwitch(true);
        bladewheel::ApplyComfortSettings(E());
        E().GetInput().SetBindings({.Throw = Key::Z, .Back = Key::Escape});
        E().LoadScene("main", LoadMode::Single);
        ASSERT_TRUE(StepUntil([&] { return E().Find("MenuMan") != nullptr; }, 20));
        Step(2);
    }
    // The switch: down for six frames (100 ms), then up, as the keyboard reports it.
    void Press() {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.scancode = SDL_SCANCODE_Z;
            _keys.Handle(e, E().GetInput(), E().ScreenSize(), E().ScreenSize());
            Step(down ? 6 : 1);
        }
    }
    std::string Focused() {
        Button* b = E().GetSystem<UiSystem>()->FocusedButton(E());
        return b ? b->GetGameObject()->Name : std::string("(none)");
    }
    // Waits, touching nothing, until the scanning focus reaches a button; then presses.
    void PressWhenFocused(const std::string& button) {
        ASSERT_TRUE(StepUntil([&] { return Focused() == button; }, 60 * 30))
            << button << " never came; at " << Focused();
        Press();
    }
    SdlInput _keys;
};

TEST_F(OneSwitch, OneKeyWorksTheMenusPlaysAndLeavesTheCard) {
    const std::string first = Focused();
    Step(int(bladewheel::OneSwitchScanSeconds * 60.0f) + 2);
    EXPECT_NE(Focused(), first) << "the focus moves on by itself";

    PressWhenFocused("SettingsButton");
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("settings"); }, 10));
    PressWhenFocused("MoreButton");
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("moresettings"); }, 10));
    PressWhenFocused("TextSizeRow");

    EXPECT_EQ(StoredSettings::TextSize(), 125);
    EXPECT_FLOAT_EQ(E().GetAccessibility().TextScale, 1.25f);
    EXPECT_TRUE(StoredSettings::OneSwitch()) << "the key's tap pressed nothing at the screen's centre";
    PressWhenFocused("CloseButton");
    ASSERT_TRUE(StepUntil([&] { return !E().IsSceneLoaded("moresettings"); }, 10));
    EXPECT_TRUE(E().IsSceneLoaded("settings")) << "closing the second page leaves the first";
    PressWhenFocused("CloseButton");
    ASSERT_TRUE(StepUntil([&] { return !E().IsSceneLoaded("settings"); }, 10));

    PressWhenFocused("PlayButton");
    ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Play; }, 120));
    for (int i = 0; i < 3; ++i) {
        Press();
        Step(20);
    }
    EXPECT_GT(StartGame::Score, 0) << "the switch throws";

    StartGame::QuitGaming();
    ASSERT_TRUE(StepUntil([&] { return E().Find("OverlayMan") != nullptr; }, 300));
    Step(5); // CONTINUE shows at the card's start and takes the focus
    EXPECT_EQ(Focused(), "FreeContinueButton");
    PressWhenFocused("QuitButton");
    ASSERT_TRUE(StepUntil([&] { return E().Find("MenuMan") != nullptr; }, 30));
    EXPECT_FALSE(E().QuitRequested());
}

} // namespace
} // namespace bw::testing
