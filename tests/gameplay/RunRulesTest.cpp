// The rules of a run, each pinned to its number: the meter's drain, the
// continue, the analytics, the launcher's timing and touch rule, the wheel on
// the scaled clock, the burst and what a stuck knife can still do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "RunFixture.h"
#include "gameplay/HitRegister.h"
#include "gameplay/Launcher.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/tween/TweenComponent.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bw::testing {
namespace {

using bladewheel::HitRegister;

TEST_F(Run, TheMeterDrainsByTheMultiplierOnTheScaledClock) {
    StartRun(true);
    struct Case {
        int Multiplier;
        double FrameTime;
        float TimeScale;
    };
    // The multipliers must not decrease from case to case: the helper only raises the multiplier,
    // and nothing resets it inside this test.
    const Case cases[] = {{1, 1.0 / 60, 1.0f}, {1, 1.0 / 30, 1.0f},  {2, 1.0 / 60, 1.0f},
                          {5, 0.05, 1.0f},     {10, 1.0 / 60, 1.0f}, {10, 1.0 / 60, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("multiplier " + std::to_string(c.Multiplier) + ", frame " + std::to_string(c.FrameTime) +
                     " s, time scale " + std::to_string(c.TimeScale));
        // The climb still runs on the previous case's clock, so the new frame time and scale are
        // set after it and only the measured frames use them.
        RaiseMultiplierTo(c.Multiplier);
        ASSERT_EQ(StartGame::CurrentMultiplier(), c.Multiplier);
        Backend().SetFrameTime(c.FrameTime);
        E().GetTime().TimeScale = c.TimeScale;
        float v = 0.6f;
        for (int frame = 0; frame < 3; ++frame) {
            // The computed value is written back before each frame, so a rounding difference in
            // one frame cannot add up over the three.
            StartGame::BonusSlider()->SetValue(v);
            Step();
            const float dt = float(c.FrameTime) * c.TimeScale;
            ASSERT_FLOAT_EQ(E().GetTime().DeltaTime, dt);
            const float expected = v - dt * (float(c.Multiplier) / 100.0f + 0.06f);
            EXPECT_FLOAT_EQ(StartGame::BonusSlider()->Value(), expected);
            v = expected;
        }
        // A meter about to run dry stops at 0, and an empty one stays there.
        StartGame::BonusSlider()->SetValue(0.0001f);
        // 0.0001 is less than one frame's drain in every case; the smallest is 0.16 / 60 * 0.25,
        // about 0.00067. The subtraction would go below zero, so an exact 0 shows the clamp.
        Step();
        EXPECT_EQ(StartGame::BonusSlider()->Value(), 0.0f);
        Step();
        EXPECT_EQ(StartGame::BonusSlider()->Value(), 0.0f);
    }
    Backend().SetFrameTime(1.0 / 60);
    E().GetTime().TimeScale = 1;
    // Outside Play the meter neither drains nor rises.
    StartGame::Mode = GameModeEnum::Paused;
    // The mode was written directly, so no failure sequence runs here that could touch the meter.
    // Five frames at multiplier 10 would take about 0.013 off in Play.
    StartGame::BonusSlider()->SetValue(0.5f);
    Step(5);
    EXPECT_EQ(StartGame::BonusSlider()->Value(), 0.5f);
    StartGame::BonusSlider()->SetValue(1.0f);
    int m = StartGame::CurrentMultiplier();
    // In Play this frame would turn the full meter into one more multiplier step.
    Step();
    EXPECT_EQ(StartGame::CurrentMultiplier(), m);
}

// The continue is checked in two stages: the multiplier, frame rate and mode change inside the
// call itself, while the removal of the burst target and the first drained frame are read after
// one step.
TEST_F(Run, TheContinueResetsTheMultiplierAndKeepsTheWheel) {
    StartRun(true);
    // Puts the next speed-up far beyond the length of the test, so it can change neither the
    // wheel's speed nor the elapsed time compared below.
    Wheel()->TimeToSpeedUp = 1000;
    RaiseMultiplierTo(3);
    Throw();
    Throw();
    ASSERT_EQ(StartGame::Mode, GameModeEnum::Paused);
    // The overlay comes some time after the hit, so the wait is generous: 600 frames are 10 s at
    // 60 frames per second.
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
    Step(10);
    // The wheel set turning after the failure: the continue must leave it so.
    Wheel()->WheelSpeed = -42.5f;
    Step(3);
    ASSERT_EQ(E().GetTime().TargetFrameRate, 30);
    // Speed, elapsed time, score and meter are all read before the continue; reading them later
    // would compare the values with themselves.
    const float elapsed = Wheel()->Elapsed();
    ASSERT_GT(elapsed, 0.3f) << "the first run lasted a while";
    const int score = StartGame::Score;
    const float meter = StartGame::BonusSlider()->Value();
    // A second root named "Fractured" (not the burst target) survives the continue.
    ASSERT_EQ(RootsNamed("Fractured"), 1);
    Ref<GameObject> burst;
    // Must run before the second object of that name exists. With exactly one match the loop can
    // only keep the real burst target.
    for (GameObject* r : E().GetSceneByName("main")->GetRootObjects())
        if (r->Name == "Fractured") burst = r;
    // "main" is made the active scene before the object is created, because the continue is tested
    // against the roots of "main" and not those of the overlay.
    E().SetActiveScene(E().GetSceneByName("main"));
    Ref<GameObject> other = E().CreateObject("Fractured");

    StartGame::RestartGaming();
    EXPECT_EQ(StartGame::CurrentMultiplier(), 1);
    EXPECT_EQ(E().GetTime().TargetFrameRate, 60);
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Play);
    Step();
    EXPECT_FALSE(burst) << "the burst target is removed";
    EXPECT_TRUE(other) << "only the first root named \"Fractured\" goes";
    EXPECT_EQ(StartGame::Score, score);
    ASSERT_GT(meter, 0.0f);
    // 0.07 is 1 / 100 + 0.06. Had the old multiplier of 3 survived the call, this frame would have
    // drained at 0.09 instead.
    EXPECT_FLOAT_EQ(StartGame::BonusSlider()->Value(), meter - E().GetTime().DeltaTime * 0.07f)
        << "the meter resumes from where it was, draining at multiplier 1";
    EXPECT_EQ(Wheel()->WheelSpeed, -42.5f) << "the wheel keeps its speed and direction";
    EXPECT_FLOAT_EQ(Wheel()->Elapsed(), elapsed + E().GetTime().DeltaTime) << "and its time towards the next speed-up";
    // The number and its text part ways here: CurrentMultiplier() is already 1, and the label is
    // not rewritten by the call.
    EXPECT_EQ(StartGame::Multiplier->GetText(), "3x") << "the continue leaves the multiplier's text";
}

TEST_F(Run, AContinueRightAfterTheGameOverDoesNotFailAgain) {
    FailRun();
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
    // The failing knife is still touching the stuck one; a continue called
    // between frames meets that contact in the next physics step.
    StartGame::RestartGaming();
    // At full time scale three frames of 1/60 s cover 0.05 s, more than two physics steps of 0.02
    // s, so the old contact has a chance to be reported again.
    Step(3);
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Play) << "the touch that ended the run does not end the next";
    EXPECT_FALSE(E().IsSceneLoaded("gameover"));
    // The launcher gets its knives back only after a delay, so a throw before Next() returns one
    // would have nothing to throw.
    EXPECT_TRUE(StepUntil([&] { return Launcher_()->Next() != nullptr; }, 300));
    Throw();
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Play);
    // Only the knife just thrown counts. The one that stuck before the failure went with the
    // continue, which is also why this throw had nothing to hit.
    EXPECT_EQ(StuckKnives(), 1);
}

// Both knives are followed by reference from before their throws, because Next() moves on to
// another knife afterwards. The second throw then shows which side of the contact registers it:
// the armed one in flight, not the one in the wheel.
TEST_F(Run, AStuckKnifeIsDisarmedAndTheFlyingOneEndsTheRun) {
    StartRun(true);
    Ref<GameObject> first(Launcher_()->Next());
    Throw();
    ASSERT_EQ(first->Parent(), E().Find("Wheel"));
    Ref<HitRegister> stuckHit = first->GetComponentInChildren<HitRegister>(true);
    ASSERT_TRUE(stuckHit);
    EXPECT_FALSE(stuckHit->Armed()) << "a knife in the wheel cannot end the run";
    // Throw() has waited 20 frames, about 0.33 s, well past the 0.075 s the launcher needs, so
    // Next() is the second knife by now.
    Ref<GameObject> second(Launcher_()->Next());
    Ref<HitRegister> flyingHit = second->GetComponentInChildren<HitRegister>(true);
    EXPECT_TRUE(flyingHit->Armed());
    Throw();
    ASSERT_EQ(StartGame::Mode, GameModeEnum::Paused);
    EXPECT_TRUE(flyingHit->GameOver) << "the flying knife registered the touch";
    EXPECT_FALSE(stuckHit->GameOver);
    EXPECT_FALSE(flyingHit->GetGameObject()->GetComponent<RigidBody>()) << "its body is removed at once";
    // The knife in the wheel keeps its body, since only the hit part that registers the touch
    // gives its own up.
    EXPECT_TRUE(stuckHit->GetGameObject()->GetComponent<RigidBody>());
}

// The refill is due 0.5 s after the continue. Reloading "main" two frames in destroys the launcher
// first, and the pending refill must vanish with it rather than run on a dead object.
TEST_F(Run, AReloadInsideTheContinueDelayLogsNothing) {
    FailRun();
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
    Step(5);
    // Counted just before the continue, so that anything logged by the failure itself does not
    // matter.
    int problems = Problems();
    StartGame::RestartGaming();
    Step(2);
    E().LoadScene("main", LoadMode::Single);
    // One second at 60 frames per second, twice the refill delay, so a leftover refill would have
    // run and logged by the check.
    Step(60);
    EXPECT_EQ(Problems(), problems) << "the refill went with the launcher";
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Menu);
}

// Three states of a pool are told apart: never filled, filled from a null template, and holding a
// template but no knives. Only the last can produce a knife; the others return null.
TEST_F(Run, AnEmptyPoolHandsOutNothingAndSaysSo) {
    bladewheel::KnifePool pool;
    EXPECT_EQ(pool.Get(), nullptr) << "never filled, no template";
    // A failed Get() must not advance the index, or the pool would skip its first knife once it is
    // filled.
    EXPECT_EQ(pool.Index, 0);
    EXPECT_TRUE(Log::CapturedContains("KnifePool: no knife template to hand out a knife from"));
    pool.Setup(Ref<GameObject>());
    EXPECT_EQ(pool.Get(), nullptr) << "filled from no template";
    // Never filled, but a template known from an earlier fill: a fresh copy.
    bladewheel::KnifePool filled;
    filled.Setup(Launcher_()->LaunchFab);
    // Clearing the list leaves the template from Setup() in place, which forces Get() to make a
    // copy instead of handing out a stored knife.
    filled.Knives.clear();
    GameObject* k = filled.Get();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Tag, "Knife");
    // A launcher whose pool was never filled simply has no ready knife.
    Launcher_()->InstantiateNext();
    // Run's setup only brings up the menu. The pool is filled when a run starts, so here the
    // launcher has nothing to ready.
    EXPECT_EQ(Launcher_()->Next(), nullptr);
}

// The log is read from the file after each moment, so the test sees when an event is written and
// not only that it was. It ends with a second launch on the same data directory.
TEST_F(Run, AnalyticsMarkEachMomentOfTheRun) {
    Step(2);
    EXPECT_EQ(Events(), (std::vector<std::string>{"first_interaction"})) << "the first launch";
    StartGame::StartGaming();
    // Read with no frame in between: the event belongs to the start call, not to the end of the
    // start delay.
    EXPECT_EQ(Events().back(), "level_start game");
    ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Play; }, 120));
    // The wheel is stopped by hand because StartRun() would leave no place to check the log
    // between the start and Play.
    Wheel()->WheelSpeed = 0;
    Step();
    Throw();
    // A bare tap, followed by a wait for the mode to change. Throw() would run on for 20 frames
    // and blur the gap between the hit and the game over.
    Tap();
    ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Paused; }, 30));
    EXPECT_EQ(Events().back(), "level_start game") << "the run is complete at the game over, not at the hit";
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
    EXPECT_EQ(Events().back(), "level_complete game");
    // The continue, then Escape in the live run: a quit, and "main" again.
    StartGame::RestartGaming();
    Step(40);
    // Press and release are both queued before the next frame, so a press shorter than a frame has
    // to count as well.
    E().GetInput().PushKey(Key::Escape, true);
    E().GetInput().PushKey(Key::Escape, false);
    Step(5);
    // The whole list is compared: the continue belongs to the same run and adds no second
    // level_start, and the reload adds no second first_interaction.
    EXPECT_EQ(Events(), (std::vector<std::string>{"first_interaction", "level_start game", "level_complete game",
                                                  "level_quit game"}));
    // A later launch on the same install is not a first interaction.
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("menu"); }, 20));
    Step(2);
    // Starts the engine anew over the data directory already in use, so the stored state and the
    // event file of the first launch are still there.
    ResetEngine();
    Game();
    E().LoadScene("main", LoadMode::Single);
    Step(5);
    int firsts = 0;
    for (const std::string& e : Events()) firsts += e == "first_interaction";
    EXPECT_EQ(firsts, 1);
}

// Frames at which a series turns back (a yoyo's ends).
std::vector<int> TurningFrames(const std::vector<float>& v) {
    // The result holds sample indices, not times. The series 0, 1, 2, 1 gives index 2: the turn is
    // noticed at index 3 and belongs to the sample before it.
    std::vector<int> out;
    int lastSign = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        float d = v[i] - v[i - 1];
        int sign = d > 0 ? 1 : d < 0 ? -1 : 0;
        // Equal neighbours are skipped without forgetting the last direction, so a peak held for
        // two frames, as in 0, 1, 1, 0, counts as one turn, at index 2.
        if (sign == 0) continue;
        if (lastSign != 0 && sign != lastSign) out.push_back(int(i) - 1);
        lastSign = sign;
    }
    return out;
}

TEST_F(Run, TheReadyKnifeFollowsTheBobbingLauncherEveryFrame) {
    StartRun();
    Transform& launcher = E().Find("Launcher")->GetTransform();
    std::vector<float> ys, zs;
    // 6 s: several legs of the vertical bob (1.923 s each) and of the depth bob (1.334 s).
    for (int f = 0; f < 360; ++f) {
        // The knife is placed in the frame's update, before the tweens move the launcher on.
        Vec3 at = launcher.Position();
        Step();
        GameObject* ready = Launcher_()->Next();
        ASSERT_NE(ready, nullptr);
        ASSERT_EQ(ready->GetTransform().Position(), at) << "frame " << f;
        ys.push_back(at.y);
        zs.push_back(at.z);
    }
    // Lowest to highest over the whole series, so the phase at which the recording starts does not
    // matter. Six seconds contain more than one full leg of either bob.
    EXPECT_NEAR(*std::max_element(ys.begin(), ys.end()) - *std::min_element(ys.begin(), ys.end()), 0.05f, 0.001f)
        << "the vertical bob spans 0.05";
    EXPECT_NEAR(*std::max_element(zs.begin(), zs.end()) - *std::min_element(zs.begin(), zs.end()), 0.025f, 0.0005f)
        << "the depth bob spans 0.025";
    std::vector<int> yTurns = TurningFrames(ys), zTurns = TurningFrames(zs);
    // Checked before the indexing below. A leg is measured from turn to turn because the recording
    // usually starts in the middle of one.
    ASSERT_GE(yTurns.size(), 2u);
    ASSERT_GE(zTurns.size(), 3u);
    // Turns are only known to a whole frame, so the distance between two can be off by about 1/60
    // s, or 0.017 s; the tolerance of 0.03 leaves room for that.
    EXPECT_NEAR((yTurns[1] - yTurns[0]) / 60.0, 1.923, 0.03) << "one leg of the vertical bob";
    EXPECT_NEAR((zTurns[1] - zTurns[0]) / 60.0, 1.334, 0.03) << "one leg of the depth bob";
    EXPECT_NEAR((zTurns[2] - zTurns[1]) / 60.0, 1.334, 0.03);
}

// Index means the place among the touches now on the screen, not the finger's id: id 4 alone
// throws, while id 1 beside a held id 0 does not.
TEST_F(Run, OnlyTheTouchAtIndexZeroThrows) {
    StartRun();
    bladewheel::Launcher* l = Launcher_();
    // A finger held down, then a second one comes down: the second is at index 1.
    E().GetInput().PushTouchDown(0, {540, 600});
    Step(20);
    // Pool.Index counts the knives handed out. One was readied at the start and one after the
    // throw, so each throw adds 1.
    ASSERT_EQ(l->Pool.Index, 2) << "the first finger threw";
    E().GetInput().PushTouchDown(1, {300, 600});
    Step();
    E().GetInput().PushTouchUp(1, {300, 600});
    Step(20);
    EXPECT_EQ(l->Pool.Index, 2) << "a touch at index 1 never throws";
    E().GetInput().PushTouchUp(0, {540, 600});
    Step(2);
    // Any finger alone on the screen is at index 0.
    E().GetInput().PushTouchDown(4, {300, 600});
    Step(20);
    EXPECT_EQ(l->Pool.Index, 3);
    E().GetInput().PushTouchUp(4, {300, 600});
}

TEST_F(Run, TheNextKnifeIsReady0075SecondsOfGameTimeAfterAThrow) {
    StartRun();
    struct Case {
        float TimeScale;
        int Frames; // frames of 1/60 s until the next knife is ready
    };
    // 0.075 s of game time: 4.5 frames at full speed, 7.5 at 0.6, 11.25 at 0.4.
    for (Case c : {Case{1.0f, 5}, Case{0.6f, 8}, Case{0.4f, 12}}) {
        SCOPED_TRACE("time scale " + std::to_string(c.TimeScale));
        E().GetTime().TimeScale = c.TimeScale;
        // Even at time scale 0.4, 20 frames are 0.13 s of game time, enough to have a knife ready
        // before the measured throw.
        Step(20);
        ASSERT_NE(Launcher_()->Next(), nullptr);
        E().GetInput().PushTouchDown(0, {540, 600});
        // This frame performs the throw and is not counted; the count starts with the frame after
        // it.
        Step();
        ASSERT_EQ(Launcher_()->Next(), nullptr) << "thrown";
        E().GetInput().PushTouchUp(0, {540, 600});
        int frames = 0;
        // The cap turns a knife that never comes into a failed comparison instead of an endless
        // loop.
        while (!Launcher_()->Next() && frames < 100) {
            Step();
            ++frames;
        }
        // The timer is seen only at whole frames, so the fractions round up: 4.5 to 5, 7.5 to 8
        // and 11.25 to 12.
        EXPECT_EQ(frames, c.Frames);
    }
    E().GetTime().TimeScale = 1;
}

TEST_F(Run, AStuckKnifeLosesItsTweenAndColliderTwoSecondsAfterSticking) {
    StartRun();
    Ref<GameObject> k(Launcher_()->Next());
    Tap();
    GameObject* wheel = E().Find("Wheel");
    ASSERT_TRUE(StepUntil([&] { return k->Parent() == wheel; }, 60));
    // Taken at the first frame on which the parent has changed. The bounds of 1.95 and 2.04 leave
    // a few frames around 2 s for that rounding.
    const double stuckAt = E().GetTime().GameClock;
    ASSERT_TRUE(StepUntil([&] { return E().GetTime().GameClock >= stuckAt + 1.95; }, 200));
    EXPECT_TRUE(k->GetComponent<TweenComponent>()) << "still there at 1.95 s";
    EXPECT_TRUE(k->GetComponent<BoxCollider>());
    ASSERT_TRUE(StepUntil([&] { return E().GetTime().GameClock >= stuckAt + 2.04; }, 20));
    EXPECT_FALSE(k->GetComponent<TweenComponent>()) << "gone by 2.04 s";
    EXPECT_FALSE(k->GetComponent<BoxCollider>());
    EXPECT_TRUE(k->GetComponentInChildren<HitRegister>(true)) << "the hit part stays: flying knives hit it";
}

TEST_F(Run, TheWheelTurnsOnTheScaledClockAndKeepsTurningAfterTheFailure) {
    StartRun();
    Wheel()->TimeToSpeedUp = 1000;
    Transform& t = E().Find("Wheel")->GetTransform();
    Wheel()->WheelSpeed = 30;
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE("time scale " + std::to_string(scale));
        E().GetTime().TimeScale = scale;
        // One frame is spent under the new scale before the angle is read, so the measured frame
        // lies wholly on it.
        Step();
        float before = t.EulerAngles().z;
        Step();
        // Euler angles wrap, so a turn from 359.8 to 0.3 would read as -359.5. The remainder
        // brings it back to 0.5, which is 30 degrees per second over 1/60 s.
        float turned = std::remainder(t.EulerAngles().z - before, 360.0f);
        EXPECT_NEAR(turned, 30.0f * scale / 60.0f, 1e-3f);
    }
    E().GetTime().TimeScale = 1;
    // After the failure: still turning, its timer frozen.
    Wheel()->WheelSpeed = 0;
    Throw();
    Throw();
    ASSERT_EQ(StartGame::Mode, GameModeEnum::Paused);
    Wheel()->WheelSpeed = 24;
    float elapsed = Wheel()->Elapsed();
    float before = t.EulerAngles().z;
    // At full speed this is 24 * 10 / 60 = 4 degrees. The bound is far lower because the slow
    // motion after a failure may shrink it.
    Step(10);
    EXPECT_EQ(Wheel()->Elapsed(), elapsed) << "no speed-up after the failure";
    EXPECT_GT(std::abs(std::remainder(t.EulerAngles().z - before, 360.0f)), 0.1f) << "it keeps turning";
}

TEST_F(Run, MotivationalTextsComeFromTheListThreeTimesInTen) {
    StartRun(true);
    const std::vector<std::string>& list = StartGame::MotiTexts();
    ASSERT_EQ(list.size(), 14u);
    EXPECT_EQ(list.front(), "Nice");
    EXPECT_EQ(list[4], "That was close");
    EXPECT_EQ(list[11], "Keep 'em coming");
    EXPECT_EQ(list.back(), "Great");
    StartGame::Motivation->SetText("");
    int shown = 0;
    std::set<std::string> seen;
    const int hits = 2000;
    for (int i = 0; i < hits; ++i) {
        // A marker that is not in the list. Without it, a hit that shows nothing would look the
        // same as one that repeats the previous text.
        StartGame::Motivation->SetText("-");
        StartGame::AddScore();
        std::string text = StartGame::Motivation->GetText();
        if (text == "-") continue;
        ++shown;
        seen.insert(text);
        ASSERT_NE(std::find(list.begin(), list.end(), text), list.end()) << text;
    }
    // With 2000 hits the share has a standard deviation of about 0.01, so a tolerance of 0.04 is
    // some four of them and chance failures are rare.
    EXPECT_NEAR(double(shown) / hits, 0.3, 0.04) << "a text with a chance of 30 %";
    // About 600 texts come up for 14 entries, so each has dozens of chances and a missing one
    // points to the choice, not to luck.
    EXPECT_EQ(seen.size(), list.size()) << "every text can come up";
}

} // namespace
} // namespace bw::testing

namespace bw::testing {
namespace {

TEST_F(Run, ASecondKnifeInFlightCannotEndTheRunAgain) {
    FailRun();
    // The launcher readies a knife after the failing throw, whatever the mode:
    // an armed knife that now touches a stuck one.
    ASSERT_TRUE(StepUntil([&] { return Launcher_()->Next() != nullptr; }, 60));
    Ref<HitRegister> hit = Launcher_()->Next()->GetComponentInChildren<HitRegister>(true);
    ASSERT_TRUE(hit);
    ASSERT_TRUE(hit->Armed());
    // The contact is delivered by hand, so the outcome depends only on the mode and the armed
    // state, not on two knives really meeting.
    hit->OnTriggerEnter(Contact{});
    EXPECT_FALSE(hit->GameOver) << "the run had already failed";
    // A registered hit removes the body at once, so a body still present is a second sign that
    // this touch was ignored.
    EXPECT_TRUE(hit->GetGameObject()->GetComponent<RigidBody>());
    ASSERT_TRUE(StepUntil([&] { return E().IsSceneLoaded("gameover"); }, 600));
    // Another second, so that a second game over, had one been started, could still submit and be
    // counted.
    Step(60);
    int submissions = 0;
    // Signed out, a submission leaves this line in the log, which makes the lines a count of
    // submissions.
    for (const Log::Line& l : Log::Captured()) submissions += l.Text == "Not authenticated";
    EXPECT_EQ(submissions, 1) << "one game over, one submission";
    EXPECT_EQ(RootsNamed("Fractured"), 1);
}

TEST_F(Run, MainLoadedBesideAnotherSceneDoesNotLoadTheMenu) {
    // Back to a single other scene, then "main" beside it.
    E().LoadScene("notice", LoadMode::Single);
    Step(3);
    // Both "main" and "menu" must be gone first, or a menu left from the setup would spoil the
    // check below.
    ASSERT_EQ(E().SceneCount(), 1);
    E().LoadScene("main", LoadMode::Additive);
    Step(10);
    EXPECT_TRUE(E().IsSceneLoaded("main"));
    EXPECT_FALSE(E().IsSceneLoaded("menu"));
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Menu);
}

// Unlike Run, the tests of this suite write their own scenes, so an object can be left out on
// purpose.
class FailingSetUp : public ScratchGameFixture {};

TEST_F(FailingSetUp, TheControllerLogsTheFirstMissingObjectAndKeepsWhatItFound) {
    // "main" on its own loads the menu, so a menu scene has to exist even though nothing in it is
    // used.
    WriteAsset("scenes/menu.json", R"({"objects": []})");
    // "MotivationText" is missing: the texts looked up before it are kept, the rest stays empty.
    LoadScratchScene("main", R"({"objects": [
        {"name": "GameMan", "components": [{"type": "AudioSource"}, {"type": "StartGame"}]},
        {"name": "ScoreGamePlay", "components": [{"type": "Text"}]},
        {"name": "MultiplierText", "components": [{"type": "Text"}]},
        {"name": "BonusSlider", "components": [{"type": "Slider"}]}]})");
    Step(2);
    EXPECT_TRUE(Log::CapturedContains("Start init failed: object \"MotivationText\" not found"));
    EXPECT_TRUE(bladewheel::StartGame::GameScore) << "found before the failing step";
    EXPECT_EQ(bladewheel::StartGame::GameScore->GetText(), "") << "the block ended before writing it";
    // The scene does hold a "MultiplierText" and a "BonusSlider". They stay unset because the
    // first failed lookup ends the block, not because they are missing.
    EXPECT_FALSE(bladewheel::StartGame::Multiplier) << "looked up after the failing step";
    EXPECT_EQ(bladewheel::StartGame::BonusSlider(), nullptr);
    EXPECT_EQ(bladewheel::StartGame::Mode, bladewheel::GameModeEnum::Menu) << "the steps before the block ran";
    // The menu load does not depend on the block that failed, so a broken "main" still reaches the
    // menu.
    EXPECT_TRUE(E().IsSceneLoaded("menu")) << "main alone loads the menu";
}

} // namespace
} // namespace bw::testing
