// Focus loss pauses the game: no clock, physics, update, scheduled call or
// tween advances, the audio is held silent, the time scale is left as it was
// and the frame carries the "Paused" overlay. On focus gain the game goes on
// exactly where it stopped: a run with a pause in it ends in the same state,
// frame for frame, as the same run without one.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/GameInstall.h"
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
#include "support/EngineFixture.h"

namespace bw::app {
namespace {

using bladewheel::GameModeEnum;
using bladewheel::StartGame;

// Everything that moves with one clock or another.
struct Snapshot {
    double GameClock = 0, RealClock = 0, GameSegment = 0, RealSegment = 0;
    int64_t Frames = 0, PhysicsSteps = 0, AudioFrames = 0;
    float TimeScale = 0;
    Quat Wheel{1, 0, 0, 0};
    Vec3 Launcher{0.0f}, Faller{0.0f};
    int64_t GameCallFrame = -1, RealCallFrame = -1; // frame on which each delayed call ran

    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << "game " << s.GameClock << " real " << s.RealClock << " frames " << s.Frames << " steps "
        << s.PhysicsSteps << " audio " << s.AudioFrames << " wheel z " << glm::degrees(glm::eulerAngles(s.Wheel).z)
        << " launcher y " << s.Launcher.y << " faller y " << s.Faller.y << " calls " << s.GameCallFrame << "/"
        << s.RealCallFrame;
}

class PausedRun {
public:
    PausedRun() {
        ResetGameStatics();
        RegisterAllTypes();
        auto backend = std::make_unique<HeadlessBackend>();
        _backend = backend.get();
        _engine = std::make_unique<Engine>(
            EngineDef{.AssetsRoot = bw::testing::BuildAssets(), .DataDir = _data.Path(), .Seed = 7}, std::move(backend));
        auto r = InstallGame(*_engine, GameInstallDef{.DataDir = _data.Path(), .StateDir = _data.Path(),
                                                      .PicturesDir = _data.Path(), .AutoPlayerName = "Tester",
                                                      .PauseOverlay = true});
        EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message);
        _overlay = _engine->GetSystem<PauseOverlay>();
    }
    ~PausedRun() {
        _engine.reset();
        ResetGameStatics();
    }

    Engine& E() { return *_engine; }
    HeadlessBackend& Backend() { return *_backend; }
    PauseOverlay& Overlay() { return *_overlay; }
    void Step(int n) {
        for (int i = 0; i < n; ++i) _engine->Frame();
    }

    // Into a live run, with a falling body and two delayed calls under way.
    void Start() {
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

private:
    bw::testing::LogCapture _log;
    bw::testing::TempDir _data;
    std::unique_ptr<Engine> _engine;
    HeadlessBackend* _backend = nullptr;
    PauseOverlay* _overlay = nullptr;
    Ref<GameObject> _faller;
    int64_t _gameCall = -1, _realCall = -1;
};

TEST(Pause, FocusLossFreezesEveryClock) {
    PausedRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    run.Step(20);
    const Snapshot before = run.Take();
    EXPECT_FALSE(run.Overlay().Shown());

    run.Backend().SetFocused(false);
    run.Step(90); // longer than either delayed call's wait
    const Snapshot during = run.Take();
    EXPECT_EQ(during, before);
    EXPECT_TRUE(run.E().Paused());
    EXPECT_TRUE(run.E().GetSystem<AudioSystem>()->Mixer().Paused());
    EXPECT_EQ(StartGame::Mode, GameModeEnum::Play);

    // A tap while the window is away throws nothing.
    run.E().GetInput().PushTouchDown(0, {540, 600});
    run.E().GetInput().PushTouchUp(0, {540, 600});
    run.Step(5);
    EXPECT_EQ(run.Take(), before);

    run.Backend().SetFocused(true);
    run.Step(1);
    const Snapshot after = run.Take();
    EXPECT_FALSE(run.E().Paused());
    EXPECT_FALSE(run.E().GetSystem<AudioSystem>()->Mixer().Paused());
    EXPECT_FALSE(run.Overlay().Shown());
    EXPECT_EQ(after.Frames, before.Frames + 1);
    EXPECT_DOUBLE_EQ(after.GameClock, before.GameClock + double(run.E().GetTime().DeltaTime));
    EXPECT_DOUBLE_EQ(after.RealClock, before.RealClock + double(float(1.0 / 60.0))); // the frame time is a float
    EXPECT_GT(after.AudioFrames, before.AudioFrames);
}

TEST(Pause, APausedRunGoesOnExactlyAsAnUnpausedOne) {
    struct End {
        Snapshot State;
        uint64_t Scenes = 0; // every object of every scene
    };
    auto play = [](int pauseFrames) {
        PausedRun run;
        End end;
        [&] { ASSERT_NO_FATAL_FAILURE(run.Start()); }();
        if (::testing::Test::HasFatalFailure()) return end;
        run.Step(25);
        if (pauseFrames > 0) {
            run.Backend().SetFocused(false);
            run.Step(pauseFrames);
            EXPECT_NE(run.Overlay().CanvasObject(), nullptr);
            run.Backend().SetFocused(true);
        }
        run.Step(120);
        return End{run.Take(), GameStateHash(run.E())};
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

TEST(Pause, APausedFrameIsDimmedAndLabelled) {
    PausedRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    EXPECT_EQ(run.Overlay().CanvasObject(), nullptr) << "no overlay before a pause";
    run.Backend().SetFocused(false);
    run.Step(1);
    EXPECT_TRUE(run.Overlay().Shown());

    const IVec2 screen = run.E().ScreenSize();
    const OverlayDrawing drawn = DrawnOverlay(run.E(), run.Overlay());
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
    const std::string hint = run.Overlay().Hint(run.E());
    EXPECT_EQ(hint, PauseOverlayDef{}.FocusHint);
    EXPECT_EQ(run.Overlay().HintText()->GetText(), hint);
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
    run.Backend().SetFocused(true);
    run.Step(1);
    EXPECT_FALSE(run.Overlay().Shown());
    EXPECT_EQ(run.Overlay().CanvasObject(), nullptr);
    EXPECT_EQ(run.E().Find("PauseOverlay"), nullptr);
}

TEST(Pause, ThePauseKeyHoldsTheGameUntilPOrATap) {
    PausedRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start());
    auto press = [&](Key key) {
        run.E().GetInput().PushKey(key, true);
        run.Step(4); // held as a person holds it
        run.E().GetInput().PushKey(key, false);
        run.Step(1);
    };
    press(Key::P);
    const Snapshot held = run.Take();
    run.Step(60);
    EXPECT_EQ(run.Take(), held) << "nothing moves while paused";
    EXPECT_TRUE(run.E().UserPaused());
    EXPECT_EQ(run.Overlay().Hint(run.E()), std::string(PauseOverlayDef{}.KeyHint));
    run.Step(1);
    EXPECT_TRUE(run.Overlay().Shown());

    press(Key::P);
    EXPECT_FALSE(run.E().UserPaused()) << "P goes on";
    EXPECT_GT(run.Take().Frames, held.Frames);
    run.Step(10);
    EXPECT_FALSE(run.E().UserPaused()) << "the press that resumed did not pause again";

    press(Key::P);
    ASSERT_TRUE(run.E().UserPaused());
    const size_t knives = run.E().FindAllWithTag("Knife").size();
    const int score = StartGame::Score;
    run.E().GetInput().PushTouchDown(0, {540, 600});
    run.E().GetInput().PushTouchUp(0, {540, 600});
    run.Step(30);
    EXPECT_FALSE(run.E().UserPaused()) << "a tap goes on";
    EXPECT_EQ(StartGame::Score, score) << "the tap that resumed threw no knife";
    EXPECT_EQ(run.E().FindAllWithTag("Knife").size(), knives);
}

} // namespace
} // namespace bw::app
