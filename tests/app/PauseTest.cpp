// Focus loss pauses the game: no clock, physics, update, scheduled call or
// tween advances, the audio is held silent, the time scale is left as it was
// and the frame carries the "Paused" overlay. On focus gain the game goes on
// exactly where it stopped: a run with a pause in it ends in the same state,
// frame for frame, as the same run without one.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/PauseOverlay.h"
#include "app/PauseTesting.h"
#include "app/StateHash.h"
#include "gameplay/Launcher.h"
#include "gameplay/StartGame.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/RenderSystem.h"
#include "platform/schedule/Scheduler.h"
#include "support/GameFixture.h"

namespace bw::app {
namespace {

using bladewheel::GameModeEnum;
using bladewheel::StartGame;

// Everything that moves with one clock or another.
struct Snapshot {
    // The clocks are read from two places, the engine's Time and the scheduler's segments, so a
    // pause that stops one but not the other shows up as a difference.
    double GameClock = 0, RealClock = 0, GameSegment = 0, RealSegment = 0;
    int64_t Frames = 0, PhysicsSteps = 0, AudioFrames = 0;
    float TimeScale = 0;
    Quat Wheel{1, 0, 0, 0};
    Vec3 Launcher{0.0f}, Faller{0.0f};
    int64_t GameCallFrame = -1, RealCallFrame = -1; // frame on which each delayed call ran

    // Compares all fields exactly, floating point included. There is no tolerance on purpose: a
    // single extra step of one clock, or a body that moved by a hair, makes two snapshots unequal.
    // A field added above is compared without further work, but Take must fill it.
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << "game " << s.GameClock << " real " << s.RealClock << " frames " << s.Frames << " steps " << s.PhysicsSteps
        << " audio " << s.AudioFrames << " wheel z " << glm::degrees(glm::eulerAngles(s.Wheel).z) << " launcher y "
        << s.Launcher.y << " faller y " << s.Faller.y << " calls " << s.GameCallFrame << "/" << s.RealCallFrame;
}

// The game with its pause overlay on a headless engine, seed 7.
class Pause : public bw::testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        _seed = 7;
        _install.PauseOverlay = true;
    }

    PauseOverlay& Overlay() { return *_overlay; }

    // Into a live run, with a falling body and two delayed calls under way.
    void Start() {
        _overlay = Game().GetSystem<PauseOverlay>();
        E().LoadScene("main", LoadMode::Single);
        for (int i = 0; i < 60 && !(E().IsSceneLoaded("menu") && E().Find("Launcher")); ++i) Step(1);
        ASSERT_TRUE(E().Find("Launcher"));
        Step(2);
        StartGame::StartGaming();
        for (int i = 0; i < 200 && StartGame::Mode != GameModeEnum::Play; ++i) Step(1);
        ASSERT_EQ(StartGame::Mode, GameModeEnum::Play);

        GameObject* faller = E().CreateObject("Faller");
        faller->GetTransform().SetLocalPosition({40.0f, 60.0f, 0.0f});
        faller->AddComponent<BoxCollider>();
        faller->AddComponent<RigidBody>();
        _faller = faller;

        auto* owner = E().Find("Launcher")->GetComponent<bladewheel::Launcher>();
        bw::Scheduler::Of(E()).After(owner, 0.8f, Segment::GameTime, [this] { _gameCall = E().GetTime().FrameCount; });
        bw::Scheduler::Of(E()).After(owner, 0.9f, Segment::RealTime, [this] { _realCall = E().GetTime().FrameCount; });
    }

    Snapshot Take() {
        Snapshot s;
        const Time& t = E().GetTime();
        s.GameClock = t.GameClock;
        s.RealClock = t.RealClock;
        s.GameSegment = bw::Scheduler::Of(E()).Now(Segment::GameTime);
        s.RealSegment = bw::Scheduler::Of(E()).Now(Segment::RealTime);
        s.Frames = t.FrameCount;
        s.TimeScale = t.TimeScale;
        s.PhysicsSteps = E().GetSystem<PhysicsWorld>()->StepCount();
        s.AudioFrames = E().GetSystem<AudioSystem>()->RenderedFrames();
        s.Wheel = E().Find("Wheel")->GetTransform().Rotation();
        s.Launcher = E().Find("Launcher")->GetTransform().Position();
        s.Faller = _faller ? _faller->GetTransform().Position() : Vec3(0.0f);
        s.GameCallFrame = _gameCall;
        s.RealCallFrame = _realCall;
        return s;
    }

    PauseOverlay* _overlay = nullptr;
    Ref<GameObject> _faller;
    int64_t _gameCall = -1, _realCall = -1;
};

TEST_F(Pause, FocusLossFreezesEveryClock) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Step(20);
    const Snapshot before = Take();
    EXPECT_FALSE(Overlay().Shown());

    Backend().SetFocused(false);
    Step(90); // longer than either delayed call's wait
    const Snapshot during = Take();
    EXPECT_EQ(during, before);
    EXPECT_TRUE(E().Paused());
    EXPECT_TRUE(E().GetSystem<AudioSystem>()->Mixer().Paused());
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Play);

    // A tap while the window is away throws nothing.
    E().GetInput().PushTouchDown(0, {540, 600});
    E().GetInput().PushTouchUp(0, {540, 600});
    Step(5);
    EXPECT_EQ(Take(), before);

    Backend().SetFocused(true);
    Step(1);
    const Snapshot after = Take();
    EXPECT_FALSE(E().Paused());
    EXPECT_FALSE(E().GetSystem<AudioSystem>()->Mixer().Paused());
    EXPECT_FALSE(Overlay().Shown());
    EXPECT_EQ(after.Frames, before.Frames + 1);
    EXPECT_DOUBLE_EQ(after.GameClock, before.GameClock + double(E().GetTime().DeltaTime));
    EXPECT_DOUBLE_EQ(after.RealClock, before.RealClock + double(float(1.0 / 60.0))); // the frame time is a float
    EXPECT_GT(after.AudioFrames, before.AudioFrames);
}

TEST_F(Pause, APausedRunGoesOnExactlyAsAnUnpausedOne) {
    struct End {
        Snapshot State;
        uint64_t Scenes = 0; // every object of every scene
    };
    auto play = [&](int pauseFrames) {
        // Each game on a fresh engine and a fresh installation.
        Restart();
        _faller = {};
        _gameCall = _realCall = -1;
        End end;
        [&] { ASSERT_NO_FATAL_FAILURE(Start()); }();
        if (::testing::Test::HasFatalFailure()) return end;
        Step(25);
        if (pauseFrames > 0) {
            Backend().SetFocused(false);
            Step(pauseFrames);
            EXPECT_NE(Overlay().CanvasObject(), nullptr);
            Backend().SetFocused(true);
        }
        Step(120);
        return End{Take(), GameStateHash(E())};
    };
    const End straightEnd = play(0);
    const End pausedEnd = play(75);
    const Snapshot& straight = straightEnd.State;
    EXPECT_EQ(pausedEnd.State, straight);
    EXPECT_EQ(pausedEnd.Scenes, straightEnd.Scenes) << "the overlay left nothing behind in the scenes";
    // Both delayed calls ran, on the same frames.
    EXPECT_GT(straight.GameCallFrame, 0);
    EXPECT_GT(straight.RealCallFrame, 0);
}

TEST_F(Pause, APausedFrameIsDimmedAndLabelled) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Overlay().CanvasObject(), nullptr) << "no overlay before a pause";
    Backend().SetFocused(false);
    Step(1);
    EXPECT_TRUE(Overlay().Shown());

    const IVec2 screen = E().ScreenSize();
    const OverlayDrawing drawn = DrawnOverlay(E(), Overlay());
    EXPECT_TRUE(drawn.OnTop) << "over every other canvas";
    const std::vector<UiVertex>& v = drawn.Vertices;
    // The veil covers the screen: one quad from corner to corner, black and half see-through.
    ASSERT_GE(v.size(), 4u);
    Vec2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 4; ++i) {
        lo = glm::min(lo, v[i].Position);
        hi = glm::max(hi, v[i].Position);
        EXPECT_EQ(Vec3(v[i].Color), Vec3(0.0f));
        EXPECT_GT(v[i].Color.a, 0.2f);
        EXPECT_LT(v[i].Color.a, 0.9f);
    }
    EXPECT_NEAR(lo.x, 0.0f, 0.5f);
    EXPECT_NEAR(lo.y, 0.0f, 0.5f);
    EXPECT_NEAR(hi.x, float(screen.x), 0.5f);
    EXPECT_NEAR(hi.y, float(screen.y), 0.5f);
    // Then the six glyphs of "Paused", centred, and the hint of how to go on under them.
    const std::string hint = Overlay().Hint(E());
    EXPECT_EQ(hint, PauseOverlayDef{}.FocusHint);
    EXPECT_EQ(Overlay().HintText()->GetText(), hint);
    const size_t glyphQuads = (v.size() - 4) / 4;
    EXPECT_EQ(glyphQuads, 6u + size_t(std::count_if(hint.begin(), hint.end(), [](char c) { return c != ' '; })));
    Vec2 textLo(1e9f), textHi(-1e9f);
    for (size_t i = 4; i < 4 + 6 * 4 && i < v.size(); ++i) {
        textLo = glm::min(textLo, v[i].Position);
        textHi = glm::max(textHi, v[i].Position);
    }
    const Vec2 centre = (textLo + textHi) * 0.5f;
    EXPECT_NEAR(centre.x, screen.x * 0.5f, screen.x * 0.05f);
    EXPECT_NEAR(centre.y, screen.y * 0.5f, screen.y * 0.05f);
    EXPECT_LT(textHi.x - textLo.x, float(screen.x));
    // The label is about TextHeight of the shorter side tall (its capitals a little less).
    const float shorter = float(std::min(screen.x, screen.y));
    EXPECT_GT(textHi.y - textLo.y, shorter * PauseOverlayDef{}.TextHeight * 0.5f);
    EXPECT_LT(textHi.y - textLo.y, shorter * PauseOverlayDef{}.TextHeight * 1.2f);
    for (size_t i = 4 + 6 * 4; i < v.size(); ++i)
        EXPECT_LT(v[i].Position.y, textLo.y) << "the hint sits under the label";
    EXPECT_EQ(bw::Log::CapturedProblems(), 0);

    // Focus back: the next frame that runs takes the overlay away before anything else sees it.
    Backend().SetFocused(true);
    Step(1);
    EXPECT_FALSE(Overlay().Shown());
    EXPECT_EQ(Overlay().CanvasObject(), nullptr);
    EXPECT_EQ(E().Find("PauseOverlay"), nullptr);
}

TEST_F(Pause, ThePauseKeyHoldsTheGameUntilPOrATap) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto press = [&](Key key) {
        E().GetInput().PushKey(key, true);
        Step(4); // held as a person holds it
        E().GetInput().PushKey(key, false);
        Step(1);
    };
    press(Key::P);
    const Snapshot held = Take();
    Step(60);
    EXPECT_EQ(Take(), held) << "nothing moves while paused";
    EXPECT_TRUE(E().UserPaused());
    EXPECT_EQ(Overlay().Hint(E()), std::string(PauseOverlayDef{}.KeyHint));
    Step(1);
    EXPECT_TRUE(Overlay().Shown());

    press(Key::P);
    EXPECT_FALSE(E().UserPaused()) << "P goes on";
    EXPECT_GT(Take().Frames, held.Frames);
    Step(10);
    EXPECT_FALSE(E().UserPaused()) << "the press that resumed did not pause again";

    press(Key::P);
    ASSERT_TRUE(E().UserPaused());
    const size_t knives = E().FindAllWithTag("Knife").size();
    const int score = StartGame::Score;
    E().GetInput().PushTouchDown(0, {540, 600});
    E().GetInput().PushTouchUp(0, {540, 600});
    Step(30);
    EXPECT_FALSE(E().UserPaused()) << "a tap goes on";
    EXPECT_EQ(StartGame::Score, score) << "the tap that resumed threw no knife";
    EXPECT_EQ(E().FindAllWithTag("Knife").size(), knives);
}

} // namespace
} // namespace bw::app
