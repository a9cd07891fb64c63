// The game played by keys alone, in the real content, through the real input
// path: focus starts on PLAY, the arrows walk the menu and step its carousels,
// Return opens a popup and works its switches, Space plays, and the game-over
// card's CONTINUE and MENU are reached and pressed without a pointer. (A
// controller's D-pad and A arrive as these same keys.)
#include <gtest/gtest.h>

#include "frontend/MenuControls.h"
#include "gameplay/StartGame.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "storage/StoredSettings.h"
#include "support/GameFixture.h"

namespace bw::testing {
namespace {

using bladewheel::GameModeEnum;
using bladewheel::MenuControls;
using bladewheel::StartGame;

class Keyboard : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Game();
        E().LoadScene("main", LoadMode::Single);
        ASSERT_TRUE(StepUntil([&] { return E().Find("MenuMan") != nullptr; }, 20));
        Step(2);
    }
    // A press as a person makes it: down for a few frames, then up.
    void Press(Key key) {
        E().GetInput().PushKey(key, true);
        Step(3);
        E().GetInput().PushKey(key, false);
        Step();
    }
    std::string Focused() {
        Button* b = E().GetSystem<UiSystem>()->FocusedButton(E());
        return b ? b->GetGameObject()->Name : std::string("(none)");
    }
    MenuControls* Menu() {
        GameObject* m = E().Find("MenuMan");
        return m ? m->GetComponent<MenuControls>() : nullptr;
    }
    void Fail() {
        StartGame::QuitGaming();
        ASSERT_TRUE(StepUntil([&] { return E().Find("OverlayMan") != nullptr; }, 300));
        Step(2);
    }
};

TEST_F(Keyboard, TheArrowsWalkTheMenuAndStepItsCarousels) {
    EXPECT_EQ(Focused(), "PlayButton") << "the menu opens with PLAY focused";
    const struct {
        Key K;
        const char* Focus;
    } walk[] = {{Key::Up, "TargetRow"},   {Key::Up, "KnifeRow"},     {Key::Up, "WheelRow"},    {Key::Down, "KnifeRow"},
                {Key::Down, "TargetRow"}, {Key::Down, "PlayButton"}, {Key::Down, "PlayButton"}};
    for (const auto& step : walk) {
        Press(step.K);
        EXPECT_EQ(Focused(), step.Focus);
    }
    Press(Key::Up);
    ASSERT_EQ(Focused(), "TargetRow");
    const int target = Menu()->CurrentTarget();
    auto label = [&] { return E().Find("TargetLabel")->GetComponent<Text>()->GetText(); };
    EXPECT_EQ(label(), "TARGET \u00b7 CAT") << "the row names the chosen target";
    Press(Key::Right);
    EXPECT_EQ(Menu()->CurrentTarget(), target + 1) << "Right steps the focused carousel";
    EXPECT_EQ(label(), "TARGET \u00b7 CHICK");
    EXPECT_EQ(Focused(), "TargetRow") << "and keeps the focus on it";
    Press(Key::Left);
    Press(Key::Left);
    EXPECT_EQ(Menu()->CurrentTarget(), 5) << "Left from the first lands on the last";
    Press(Key::Up);
    const int knife = Menu()->CurrentKnife();
    Press(Key::Return);
    EXPECT_EQ(Menu()->CurrentKnife(), knife + 1) << "Return steps a row forward";
}

TEST_F(Keyboard, TabReachesTheCornerButtonsAndReturnOpensAndWorksThePopup) {
    for (int i = 0; i < 12 && Focused() != "SettingsButton"; ++i) Press(Key::Tab);
    ASSERT_EQ(Focused(), "SettingsButton");
    Press(Key::Return);
    ASSERT_TRUE(StepUntil([&] { return E().Find("PopupMan") != nullptr; }, 10));
    Step();
    EXPECT_EQ(Focused(), "CloseButton") << "the popup takes the focus";
    const char* up[] = {"MoreButton", "MusicLevelRow", "MusicButton"};
    for (const char* expected : up) {
        Press(Key::Up);
        EXPECT_EQ(Focused(), expected);
    }
    ASSERT_TRUE(bladewheel::StoredSettings::MusicOn());
    Press(Key::Return);
    EXPECT_FALSE(bladewheel::StoredSettings::MusicOn());
    for (int i = 0; i < 3; ++i) Press(Key::Down);
    EXPECT_EQ(Focused(), "CloseButton");
    Press(Key::Space);
    ASSERT_TRUE(StepUntil([&] { return !E().IsSceneLoaded("settings"); }, 10));
    Step();
    EXPECT_EQ(Focused(), "PlayButton") << "focus comes back to the menu's default";
    EXPECT_FALSE(E().QuitRequested());
}

TEST_F(Keyboard, SpacePlaysThrowsAndTheGameOverCardAnswersKeys) {
    Press(Key::Space);
    ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Play; }, 120)) << "Space pressed PLAY";
    EXPECT_EQ(Focused(), "(none)") << "a run has no buttons to focus";
    Fail();
    Step(5); // CONTINUE shows at the card's start, after its creation
    EXPECT_EQ(Focused(), "FreeContinueButton");
    Press(Key::Down);
    EXPECT_EQ(Focused(), "QuitButton");
    Press(Key::Up);
    Press(Key::Return);
    EXPECT_TRUE(StartGame::Retryed) << "CONTINUE was pressed";
    Step(40);
    Fail();
    EXPECT_EQ(Focused(), "QuitButton") << "without a continue, MENU is focused";
    Press(Key::Return);
    ASSERT_TRUE(StepUntil([&] { return E().Find("MenuMan") != nullptr; }, 20));
    EXPECT_FALSE(StartGame::Retryed) << "back on a fresh menu";
}

} // namespace
} // namespace bw::testing
