// The menu and the overlay inside the game's flow, with the game controller in
// "main": the continue is offered once per run and again after quitting to
// the menu, the continue mounts a fresh target, Play starts the run, a tap on
// a carousel button reaches the menu through the real input path, and the GIF
// share hands the recording to the recorder, which says where the file went.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/AssetManager.h"
#include "frontend/MenuControls.h"
#include "frontend/MenuSupport.h"
#include "gameplay/Exploder.h"
#include "gameplay/Launcher.h"
#include "gameplay/StartGame.h"
#include "platform/core/Engine.h"
#include "platform/services/gif/GifRecorder.h"

namespace bladewheel::testing {
namespace {

class MenuFlowTest : public MenuFixture {
protected:
    // "main" with the controller, which loads "menu" over itself.
    void Launch() {
        WriteContent({.FullMain = true});
        LoadScene("main");
        Step(3);
        ASSERT_TRUE(Game().IsSceneLoaded("menu"));
    }
    bool ContinueShown() {
        bw::GameObject* b = FindAny("FreeContinueButton");
        EXPECT_NE(b, nullptr);
        return b && b->ActiveSelf();
    }
};

TEST_F(MenuFlowTest, TheContinueIsOfferedOncePerRunAndAgainAfterQuitting) {
    Launch();
    EXPECT_EQ(Menu()->CurrentTarget(), 0);
    Game().UnloadScene("menu"); // as a run's start does
    Step();

    MenuControls* overlay = &OpenOverlay();
    EXPECT_TRUE(ContinueShown()) << "the first game over of a run";
    bw::Ref<bw::GameObject> burst = Game().FindAllWithTag("Target").at(0);

    overlay->FreeRetryPressed();
    EXPECT_TRUE(StartGame::Retryed);
    Step();
    EXPECT_FALSE(Game().IsSceneLoaded("gameover"));
    EXPECT_FALSE(burst) << "the burst target goes";
    std::vector<bw::GameObject*> targets = Game().FindAllWithTag("Target");
    ASSERT_EQ(targets.size(), 1u) << "a fresh copy is mounted";
    EXPECT_EQ(targets[0]->Name, "Target_0");
    EXPECT_EQ(Game().Find("Wheel")->GetComponent<Exploder>()->Original->Parent(), targets[0]) << "and armed";

    overlay = &OpenOverlay();
    EXPECT_FALSE(ContinueShown()) << "the second game over of the same run";

    overlay->QuitPressed();
    Step(3);
    EXPECT_FALSE(Game().IsSceneLoaded("gameover"));
    EXPECT_TRUE(Game().IsSceneLoaded("menu")) << "main starts over and loads the menu";
    EXPECT_FALSE(StartGame::Retryed);
    OpenOverlay();
    EXPECT_TRUE(ContinueShown()) << "a new run offers the continue again";
}

TEST_F(MenuFlowTest, PlayStartsTheRunAndTheMenuGoes) {
    Launch();
    Menu()->PlayPressed();
    Step();
    EXPECT_FALSE(Game().IsSceneLoaded("menu"));
    EXPECT_EQ(Game().GetTime().TargetFrameRate, 60);
    Step(60);
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Play);
    EXPECT_EQ(Game().Find("Launcher")->GetComponent<Launcher>()->LaunchFab, (*AssetManager::Knives)[0]);
}

TEST_F(MenuFlowTest, ATapOnACarouselButtonStepsTheKnife) {
    WriteContent({.Knives = 3});
    OpenMenu();
    Tap({100.0f, 100.0f});
    Step(2);
    EXPECT_EQ(Menu()->CurrentKnife(), 1);
    EXPECT_EQ(Stored("Knife"), 1);
    ASSERT_EQ(Game().FindAllWithTag("Knife").size(), 1u);
    EXPECT_EQ(Game().FindAllWithTag("Knife")[0]->Name, "UIKnife_1");
}

TEST_F(MenuFlowTest, ShareGifHandsTheRecordingToTheRecorder) {
    WriteContent();
    const std::filesystem::path out = _data.Path() / "pictures";
    bw::GifRecorderDef def;
    def.Width = 32;
    def.Fps = 10;
    def.OutputDir = out;
    auto recorder = std::make_shared<bw::GifRecorder>(def);
    Game().Provide<bw::GifRecorder>(recorder);
    recorder->StartService();
    recorder->StartRecording();
    for (int f = 0; f < 4; ++f) {
        std::vector<uint8_t> rgba(64 * 64 * 4, uint8_t(40 * f));
        recorder->SubmitFrame(std::move(rgba), 64, 64, true, 0.1 * f);
        recorder->Drain();
    }
    recorder->StopRecording();
    MenuControls& menu = OpenMenu();
    menu.ShareGif();
    recorder->Drain();
    Step();
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".gif");
    EXPECT_TRUE(bw::Log::CapturedContains("GIF saved to " + files[0].string())) << "the player is told where it went";

    menu.ShareGif(); // the same clip again: it is saved already
    recorder->Drain();
    Step();
    size_t after = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out)) ++after;
    EXPECT_EQ(after, 1u) << "a second press wrote a copy of the same clip";
}

} // namespace
} // namespace bladewheel::testing
