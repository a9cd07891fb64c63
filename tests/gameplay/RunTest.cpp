// A whole run in the real content, through the real frame loop and input path:
// start, throws, scoring, the meter, the failure, the continue, Escape.
#include <gtest/gtest.h>

#include <fstream>

#include "RunFixture.h"
#include "frontend/MenuControls.h"
#include "gameplay/HitRegister.h"
#include "gameplay/Launcher.h"
#include "gameplay/Reparent.h"
#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/services/Analytics.h"
#include "platform/services/GamesService.h"
#include "platform/store/KeyValueStore.h"
#include "platform/tween/TweenComponent.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "storage/StoredSettings.h"

namespace bw::testing {
namespace {

using bladewheel::GameModeEnum;
using bladewheel::Launcher;
using bladewheel::StartGame;
using bladewheel::WheelHandler;

// Setup has already waited for the menu, so this reads the state that every other test built on
// Run begins from.
TEST_F(Run, MainAloneLoadsTheMenuAndTheControllerStartsInMenuMode) {
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Menu);
    // The two are "main" and "menu": the menu is loaded beside the game scene and does not replace
    // it.
    EXPECT_EQ(E().SceneCount(), 2);
    EXPECT_EQ(E().GetTime().TargetFrameRate, 20);
    EXPECT_EQ(Problems(), 0) << "loading the game logs no warning";
    EXPECT_FALSE(Log::CapturedContains("Start init failed: "));
    EXPECT_EQ(E().Find<GamesService>()->Leaderboards().size(), 6u) << "one board per target, listed before any score";
}

TEST_F(Run, TheStartDelayIgnoresTouchesThenPlayBegins) {
    StartGame::StartGaming();
    // The pool is filled within the start call, before any frame has run, so the start delay is
    // not what the launcher waits for.
    EXPECT_EQ(Launcher_()->Pool.Knives.size(), 512u);
    EXPECT_EQ(Launcher_()->Pool.Index, 1) << "the first knife is ready";
    EXPECT_EQ(E().GetTime().TargetFrameRate, 60);
    int frames = 0;
    // A touch is sent on every frame of the delay, so there is no moment at which one could slip
    // through. The limit of 200 ends the loop if Play never comes.
    while (StartGame::Mode != GameModeEnum::Play && frames < 200) {
        Tap();
        Step();
        ++frames;
    }
    EXPECT_NEAR(frames, 54, 1) << "0.9 s of game time at 60 frames per second";
    // A throw makes the launcher ready another knife, which would have moved the index to 2.
    EXPECT_EQ(Launcher_()->Pool.Index, 1) << "no knife was thrown during the delay";
    EXPECT_FALSE(E().IsSceneLoaded("menu"));
}

TEST_F(Run, EscapeDuringTheStartDelayQuitsTheGame) {
    StartGame::StartGaming();
    // Ten frames are 0.17 s, well inside the delay of 0.9 s, so the mode is not yet Play and
    // Escape does not count as leaving a run.
    Step(10);
    E().GetInput().PushKey(Key::Escape, true);
    Step();
    EXPECT_TRUE(E().QuitRequested());
}

TEST_F(Run, EscapeInARunReloadsMainWithAFreshController) {
    StartRun();
    // Scores a point first, so that the score of 0 below shows a reset and not a run that never
    // scored.
    Throw();
    E().GetInput().PushKey(Key::Escape, true);
    E().GetInput().PushKey(Key::Escape, false);
    // The key went down and up before this call, so the first frame has to notice a press that is
    // already over.
    Step(3);
    EXPECT_FALSE(E().QuitRequested());
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Menu);
    EXPECT_EQ(StartGame::Score, 0);
    EXPECT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu"); }, 10));
}

// A real press of the back key lasts 2 to 9 frames at 60 fps: it must act once.
class BackKey : public Run {
protected:
    // The release gets a frame of its own. Without it the next call could look like the same press
    // going on.
    void HoldEscape(int frames) {
        E().GetInput().PushKey(Key::Escape, true);
        Step(frames);
        E().GetInput().PushKey(Key::Escape, false);
        Step();
    }
    // IsSceneLoaded() cannot tell one copy from two, and a press that acts twice could load a
    // scene twice, hence the count.
    int ScenesNamed(std::string_view name) {
        int n = 0;
        for (int i = 0; i < E().SceneCount(); ++i) n += E().GetSceneAt(i)->Name() == name;
        return n;
    }
    // Counts in the file on disk, one event per line. The quotes are part of the search, so only
    // the exact name matches; a file that cannot be opened counts as 0.
    int LevelQuits() {
        std::ifstream in(E().Find<Analytics>()->File());
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find("\"level_quit\"") != std::string::npos;
        return n;
    }
};

// The key stays down for 8 frames while "main" is reloaded and a new menu comes up. The new menu
// must not take the held key for a press of its own, or leaving a run would also quit the game.
TEST_F(BackKey, HeldInARunItReturnsToTheMenuOnce) {
    StartRun();
    Throw();
    HoldEscape(8);
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu"); }, 10));
    // Time for a wrongly repeated action to show, such as a second reload or a quit.
    Step(20);
    EXPECT_FALSE(E().QuitRequested()) << "the fresh menu took the same press for a quit";
    EXPECT_EQ(LevelQuits(), 1);
    EXPECT_EQ(ScenesNamed("menu"), 1);
    EXPECT_EQ(ScenesNamed("main"), 1);
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Menu);
    // The release in between makes this a new press, so the guard against the held key must not
    // block it.
    HoldEscape(3);
    EXPECT_TRUE(E().QuitRequested()) << "a new press on the bare menu quits";
}

TEST_F(BackKey, HeldOverAPopupItClosesThePopupOnly) {
    for (const char* popup : {"settings", "notice"}) {
        SCOPED_TRACE(popup);
        // Looked up anew for each popup rather than kept across the opening and closing of scenes.
        GameObject* menu = E().Find("MenuMan");
        ASSERT_NE(menu, nullptr);
        menu->GetComponent<bladewheel::MenuControls>()->OpenScene(popup);
        ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded(popup); }, 10));
        Step();
        // The popup closes while the key is still down, which leaves the menu underneath exposed
        // to the rest of the same press.
        HoldEscape(8);
        Step(3);
        EXPECT_FALSE(E().IsSceneLoaded(popup));
        EXPECT_FALSE(E().QuitRequested());
        EXPECT_EQ(ScenesNamed("menu"), 1);
    }
    HoldEscape(6);
    EXPECT_TRUE(E().QuitRequested()) << "with the popups closed, the next press quits";
}

// What the player hears while "main" and the menu load, with the switches stored
// before the launch: nothing unless the music is on, and then the music only.
class LaunchSound : public GameFixture {
protected:
    // The loudest sample of the first two seconds after "main" starts loading.
    float PeakOfLaunch(bool soundOn, bool musicOn) {
        {
            // The inner block lets go of the store before the game starts, so the switches are
            // saved and the file is no longer held here when the game reads it.
            auto store = KeyValueStore::Open(_data.Path() / "store.db");
            store->SetInt("SoundOn", soundOn ? 1 : 0);
            store->SetInt("MusicOn", musicOn ? 1 : 0);
            EXPECT_TRUE(store->Save().Ok());
        }
        // The game starts only now. This is why the class builds on GameFixture and not on Run,
        // whose setup would load "main" before the switches are stored.
        Game();
        E().LoadScene("main", LoadMode::Single);
        float peak = 0;
        for (int f = 0; f < 120; ++f) {
            Step();
            // Samples swing both ways around zero, so the absolute value is taken. The output is
            // read after each frame because it holds only the latest block.
            for (float v : E().GetSystem<AudioSystem>()->LastOutput()) peak = std::max(peak, std::abs(v));
        }
        EXPECT_TRUE(E().IsSceneLoaded("menu"));
        return peak;
    }
};

// Compared with exactly 0, so a single faint sample during loading is enough to fail.
TEST_F(LaunchSound, SilentWithSoundAndMusicOff) { EXPECT_EQ(PeakOfLaunch(false, false), 0.0f); }
TEST_F(LaunchSound, NoJingleWithTheSoundOnAndMusicOff) { EXPECT_EQ(PeakOfLaunch(true, false), 0.0f); }
// The threshold asks for something audible, not just any sample that differs from zero.
TEST_F(LaunchSound, TheMusicPlaysWhenItIsOn) { EXPECT_GT(PeakOfLaunch(false, true), 0.01f); }

TEST_F(Run, AKnifeSticksTurnsWithTheWheelAndScores) {
    StartRun();
    GameObject* knife = Launcher_()->Next();
    ASSERT_NE(knife, nullptr);
    // The reference turns false if the object is destroyed, which the plain pointer could not show
    // after the throw.
    Ref<GameObject> k(knife);
    Throw();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->Parent(), E().Find("Wheel"));
    // Its hit part now meets only knives in flight, never its stuck neighbours.
    auto* hit = k->GetComponentInChildren<bladewheel::HitRegister>(true);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetGameObject()->Layer, E().LayerIndex(bladewheel::Reparent::StuckLayer));
    EXPECT_EQ(StartGame::Score, 1);
    EXPECT_EQ(StartGame::GameScore->GetText(), "1");
    // A hit adds 0.1, and multiplier 1 drains 0.07 per second. Over the 20 frames of Throw() at
    // most 0.023 is lost, so the value lies between 0.05 and 0.1.
    float meter = StartGame::BonusSlider()->Value();
    EXPECT_GT(meter, 0.05f);
    EXPECT_LT(meter, 0.1f) << "filled by a tenth, then draining";
    Vec3 before = k->GetTransform().Position();
    Step(30);
    EXPECT_GT(glm::distance(before, k->GetTransform().Position()), 0.05f) << "it turns with the wheel";
    // At most 50 frames, or 0.83 s, have passed since the throw, so the two-second limit is still
    // ahead.
    EXPECT_TRUE(k->GetComponent<bw::TweenComponent>());
    // Brings the total since the throw to 170 frames, about 2.8 s, which is past the limit even
    // after the time in flight.
    Step(120);
    EXPECT_FALSE(k->GetComponent<bw::TweenComponent>()) << "tween and box collider go 2 s after sticking";
    EXPECT_FALSE(k->GetComponent<bw::BoxCollider>());
}

TEST_F(Run, TheHitThatFillsTheMeterScoresAtTheOldMultiplier) {
    StartRun();
    StartGame::BonusSlider()->SetValue(0.95f);
    // Called directly, without a knife, so no frame can drain the meter between setting it and
    // scoring.
    StartGame::AddScore();
    EXPECT_FLOAT_EQ(StartGame::BonusSlider()->Value(), 1.0f) << "0.95 + 0.1 is stored as 1";
    EXPECT_EQ(StartGame::Score, 1);
    EXPECT_EQ(StartGame::CurrentMultiplier(), 1);
    // The rise is made by the frame's update and not by AddScore(), which is why the hit that
    // filled the meter still counted once.
    Step();
    EXPECT_EQ(StartGame::CurrentMultiplier(), 2);
    EXPECT_EQ(StartGame::Multiplier->GetText(), "2x");
    EXPECT_FLOAT_EQ(StartGame::BonusSlider()->Value(), 0.0f);
    StartGame::BonusSlider()->SetValue(1.0f);
    Step();
    EXPECT_EQ(StartGame::CurrentMultiplier(), 3) << "one rise per frame";
    StartGame::AddScore();
    // One point at multiplier 1 and three at multiplier 3 make 4.
    EXPECT_EQ(StartGame::Score, 4);
}

TEST_F(Run, ThrowsAreSpacedAndTheTripleTapRepeatRuleHolds) {
    StartRun();
    Launcher* l = Launcher_();
    // A held finger after a single tap throws once.
    E().GetInput().PushTouchDown(0, {540, 500});
    Step(40);
    // The first knife was readied at the start and the second after the only throw. A repeat
    // during the 40 frames would have pushed the index higher.
    EXPECT_EQ(l->Pool.Index, 2);
    E().GetInput().PushTouchUp(0, {540, 500});
    Step(2);
    // A quick triple tap then holding keeps throwing, at least 0.15 s apart.
    for (int i = 0; i < 3; ++i) {
        E().GetInput().PushTouchDown(0, {540, 500});
        Step();
        // The third touch is not released: the repeat needs the finger to stay down after the last
        // tap.
        if (i < 2) {
            E().GetInput().PushTouchUp(0, {540, 500});
            Step();
        }
    }
    int start = l->Pool.Index;
    // One second holds 1 / 0.15 = 6.67 intervals, so the count must lie between 5 and 7.
    Step(60);
    EXPECT_GE(l->Pool.Index - start, 5) << "holding after a triple tap repeats";
    EXPECT_LE(l->Pool.Index - start, 7) << "at most one throw per 0.15 s";
    E().GetInput().PushTouchUp(0, {540, 500});
}

TEST_F(Run, ThePoolHandsOutFreshCopiesPastItsSize) {
    StartRun();
    bladewheel::KnifePool& pool = Launcher_()->Pool;
    // Points at the last of the 512 slots, so the next call empties the pool and the one after it
    // goes past the end.
    pool.Index = 511;
    GameObject* last = pool.Get();
    EXPECT_EQ(last, pool.Knives[511].Get());
    GameObject* extra = pool.Get();
    // The index stops at the pool's size: a copy made past the end does not advance it.
    EXPECT_EQ(pool.Index, 512);
    // The copy is not added to the list, so the pool does not grow with a long run.
    EXPECT_TRUE(std::none_of(pool.Knives.begin(), pool.Knives.end(), [&](auto& k) { return k.Get() == extra; }));
    EXPECT_EQ(extra->Tag, "Knife");
}

TEST_F(Run, AKnifeOnAKnifeEndsTheRunOnceAndOffersOneContinue) {
    StartRun(true);
    Throw();
    // Two more knives into the same spot of the still wheel, the second
    // thrown while the first is still in flight: both touch stuck knives.
    Tap();
    // The next knife is ready 5 frames after a throw, so 6 frames are enough for the second tap to
    // have one while the first is still flying.
    Step(6);
    Tap();
    Step(3);
    ASSERT_EQ(StartGame::Mode, GameModeEnum::Paused);
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
    // Leaves time for a second burst, overlay or submission to appear, and for the slow motion to
    // end before the time values are checked.
    Step(90);
    int fracturedRoots = 0;
    for (GameObject* r : E().GetSceneByName("main")->GetRootObjects()) fracturedRoots += r->Name == "Fractured";
    EXPECT_EQ(fracturedRoots, 1) << "the target burst once and its pieces left the wheel";
    // "main" and one "gameover"; a second failure would have stacked another overlay on top.
    EXPECT_EQ(E().SceneCount(), 2) << "one overlay";
    int submissions = 0;
    for (const Log::Line& l : Log::Captured()) submissions += l.Text == "Not authenticated";
    EXPECT_EQ(submissions, 1) << "one submission per run (signed out here, so it is dropped once)";
    EXPECT_EQ(E().Find("GameScoreFinal")->GetComponent<Text>()->GetText(), std::to_string(StartGame::Score));
    EXPECT_TRUE(E().Find("FreeContinueButton")) << "the continue is offered";
    EXPECT_FLOAT_EQ(E().GetTime().TimeScale, 1.0f);
    EXPECT_FLOAT_EQ(E().GetTime().FixedDeltaTime, 0.02f);
    EXPECT_EQ(E().GetTime().TargetFrameRate, 30);
}

TEST_F(Run, TheContinueKeepsTheScoreAndTheNextFailureSubmitsTheTotal) {
    // Signed in, so that scores are really submitted and confirmed. The callback's answer is
    // ignored because the state is asserted two frames later.
    E().Find<GamesService>()->Authenticate(false, [](bool) {});
    Step(2);
    ASSERT_TRUE(E().Find<GamesService>()->IsAuthenticated());
    StartRun(true);
    Throw();
    Throw();
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
    Step(10);
    int firstHalf = StartGame::Score;
    // If nothing had been scored, a continue that wiped the score would go unnoticed.
    ASSERT_GT(firstHalf, 0);
    EXPECT_EQ(bladewheel::StoredSettings::GetLocalScore("board_cat"), firstHalf) << "the confirmed best is stored";
    // The overlay's continue button, tapped: the continue, then a fresh target on the wheel.
    Vec2 at = E().Find("FreeContinueButton")->GetComponent<RectTransform>()->ScreenRect().Center();
    // A tap at the centre of the button goes through the input path, so the button's own wiring is
    // tested along with the continue.
    Tap(at);
    Step(2);
    EXPECT_TRUE(StartGame::Retryed);
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Play);
    EXPECT_EQ(StartGame::CurrentMultiplier(), 1);
    // The launcher is re-armed 0.5 s of game time later (the slow motion may still be recovering).
    EXPECT_TRUE(StepUntil([&] { return Launcher_()->Pool.Index == 1 && Launcher_()->Pool.Knives.size() == 512; }, 300));
    // Another half second with the launcher armed, to see that nothing late changes the score or
    // brings the overlay back.
    Step(30);
    EXPECT_EQ(StartGame::Score, firstHalf);
    EXPECT_FALSE(E().IsSceneLoaded("gameover"));
    EXPECT_EQ(StuckKnives(), 0) << "the continue removed every knife";
    // A still wheel is needed again: the second knife must land where the first one stuck to end
    // the run.
    Wheel()->WheelSpeed = 0;
    Throw();
    Throw();
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
    Step(10);
    // The continue reset the multiplier to 1 and only one of the two knives sticks, so exactly one
    // point is added.
    EXPECT_EQ(StartGame::Score, firstHalf + 1);
    EXPECT_FALSE(E().Find("FreeContinueButton")) << "no second continue in one run";
    EXPECT_NEAR(E().Find("QuitButton")->GetComponent<RectTransform>()->AnchorMin().y, 0.42f, 1e-4f)
        << "MENU moves up into the continue's place: no gap on the card";
    EXPECT_EQ(bladewheel::StoredSettings::GetLocalScore("board_cat"), firstHalf + 1) << "the total of both halves";
}

// Signed out, so the games service takes nothing: the device still keeps the
// best of every finished run, per board, and shows it on the card and the menu.
TEST_F(Run, TheLocalBestIsKeptWithoutSignInAndShown) {
    // A missing object yields a text naming it, so a comparison fails with a readable message
    // instead of a null access.
    auto text = [&](const char* name) {
        GameObject* o = E().Find(name);
        return o ? o->GetComponent<Text>()->GetText() : std::string("(no ") + name + ")";
    };
    // Waits for the text of the card itself rather than for the scene, because that object is what
    // the checks read next.
    auto failARun = [&] {
        StartRun(true);
        Throw();
        Throw();
        ASSERT_TRUE(StepUntil([&] { return E().Find("GameBestText") != nullptr; }, 600));
        Step(2);
    };
    EXPECT_EQ(text("MenuBestText"), "") << "no best before the first run";
    failARun();
    ASSERT_EQ(StartGame::Score, 1);
    EXPECT_EQ(text("GameBestText"), "NEW BEST");
    EXPECT_EQ(bladewheel::StoredSettings::GetLocalBest("board_cat"), 1);
    // The two records are separate: the device's best is kept without an account, while this one
    // needs a confirmed submission and stays 0 when signed out.
    EXPECT_EQ(bladewheel::StoredSettings::GetLocalScore("board_cat"), 0) << "what the service confirmed stays apart";

    E().LoadScene("main", LoadMode::Single); // the card's MENU
    // The object can exist before its text is written, so both are awaited; the order of the two
    // conditions keeps the lookup first.
    ASSERT_TRUE(StepUntil([&] { return E().Find("MenuBestText") && text("MenuBestText") != ""; }, 20));
    EXPECT_EQ(text("MenuBestText"), "BEST 1");
    // The second run also scores 1, which ties the stored best and so tests the boundary between a
    // new best and an old one.
    failARun();
    EXPECT_EQ(text("GameBestText"), "BEST 1") << "an equal score is no new best";
}

} // namespace
} // namespace bw::testing
