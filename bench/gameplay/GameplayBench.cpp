// A live run over the real content, headless (the whole game installed, no
// window):
// - FrameWith300StuckKnives: one frame of a run in Play with 300 knives stuck in
//   the turning wheel, placed as the game places them: each thrown from the
//   launcher's spot into the bottom of the wheel as the wheel stood then, stuck
//   by its own Reparent (so on the stuck knives' layer), in no order round the
//   rim; measured 2.5 s later, once their throw tweens and box colliders are
//   gone. Goal: 0.3 ms.
// - FrameInWhichAKnifeSticks: the same run, one frame in which a thrown knife
//   arrives and sticks (its Reparent, the score, the meter, the multiplier).
// - FillKnifePool: the pool filled with 512 copies of the real knife template,
//   as a run starts (copies hidden from the start). Goal: 2 ms.
// - CopyKnifeTemplate: 512 shown copies of the real knife template, each with
//   its components created (physics bodies, renderers, tweens), then hidden.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/GameInstall.h"
#include "gameplay/GameModeEnum.h"
#include "gameplay/Launcher.h"
#include "gameplay/Reparent.h"
#include "gameplay/StartGame.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/schedule/Scheduler.h"
#include "platform/tween/TweenComponent.h"

namespace {

using bladewheel::GameModeEnum;
using bladewheel::Launcher;
using bladewheel::StartGame;

std::filesystem::path Assets() {
    if (const char* env = std::getenv("BW_ASSETS")) return env;
    return BW_BUILD_ASSETS_DIR;
}

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "gameplay bench: %s\n", what);
    std::abort();
}

// The game on a headless engine, in the menu.
class Game {
public:
    Game() {
        std::random_device rd;
        _data = std::filesystem::temp_directory_path() / ("bw-gameplay-bench-" + std::to_string(rd()));
        bw::Log::SetEcho(false);
        bw::app::ResetGameStatics();
        bw::app::RegisterAllTypes();
        Engine = std::make_unique<bw::Engine>(bw::EngineDef{.AssetsRoot = Assets(), .DataDir = _data},
                                              std::make_unique<bw::HeadlessBackend>());
        auto installed = bw::app::InstallGame(
            *Engine,
            {.DataDir = _data, .StateDir = {}, .PicturesDir = _data, .Window = false, .AutoPlayerName = "Bench"});
        Require(installed.Ok(), "installing the game failed");
        Engine->LoadScene("main", bw::LoadMode::Single);
        for (int i = 0; i < 30 && !(Engine->IsSceneLoaded("menu") && TheLauncher() && TheLauncher()->LaunchFab.Get());
             ++i)
            Engine->Frame();
        Require(TheLauncher() && TheLauncher()->LaunchFab.Get(), "the menu did not come up");
        Step(2);
    }
    ~Game() {
        Engine.reset();
        bw::app::ResetGameStatics();
        std::error_code ec;
        std::filesystem::remove_all(_data, ec);
    }
    Launcher* TheLauncher() const {
        bw::GameObject* l = Engine->Find("Launcher");
        return l ? l->GetComponent<Launcher>() : nullptr;
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) Engine->Frame();
    }
    void StartRun() {
        StartGame::StartGaming();
        for (int i = 0; i < 120 && StartGame::Mode != GameModeEnum::Play; ++i) Engine->Frame();
        Require(StartGame::Mode == GameModeEnum::Play, "the run did not start");
        Step(1);
    }
    // Where a thrown knife's tween leaves it: the launcher's spot, at the top of the throw.
    bw::Vec3 Arrival(bw::GameObject& knife) const {
        bw::Vec3 at = TheLauncher()->GetTransform().Position();
        if (auto* t = knife.GetComponent<bw::TweenComponent>())
            for (const bw::TweenRun& run : t->Tweens)
                if (run.Def.Property == bw::TweenProperty::PositionY) at.y = run.Def.To.x;
        return at;
    }
    // Sticks count pooled knives as throws do: the wheel turned to a fresh angle
    // (evenly round the rim, in a shuffled order), the knife at its arrival spot,
    // then its own Reparent.
    void StickKnives(int count) {
        bw::Transform& wt = Engine->Find("Wheel")->GetTransform();
        const bw::Vec3 wheelEuler = wt.EulerAngles();
        std::vector<int> slots(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) slots[size_t(i)] = i;
        std::shuffle(slots.begin(), slots.end(), std::mt19937(7));
        for (int slot : slots) {
            bw::GameObject* knife = TheLauncher()->Pool.Get();
            Require(knife != nullptr, "the pool ran dry");
            wt.SetEulerAngles({wheelEuler.x, wheelEuler.y, wheelEuler.z + 360.0f * float(slot) / float(count)});
            auto* reparent = knife->GetComponent<bladewheel::Reparent>();
            Require(reparent != nullptr, "the knife template has no Reparent");
            // The copy starts (its Reparent finds the wheel) away from the wheel: with
            // hundreds of knives round the rim, a knife held at the arrival spot for a
            // whole frame would touch its stuck neighbours and end the run, which a
            // real throw, arriving and sticking in the same frame, does not.
            knife->GetTransform().SetPosition(Arrival(*knife) + bw::Vec3{0, -50, 0});
            Step(1);
            knife->GetTransform().SetPosition(Arrival(*knife));
            reparent->ReparentGameObject();
        }
        wt.SetEulerAngles(wheelEuler);
    }
    int StuckKnives() const {
        bw::GameObject* w = Engine->Find("Wheel");
        int n = 0;
        for (int i = 0; i < w->ChildCount(); ++i) n += w->Child(i)->Tag == "Knife";
        return n;
    }

    std::unique_ptr<bw::Engine> Engine;

private:
    std::filesystem::path _data;
};

void FrameWith300StuckKnives(benchmark::State& state) {
    Game game;
    game.StartRun();
    game.StickKnives(300);
    game.Step(150);
    Require(StartGame::Mode == GameModeEnum::Play, "the stuck knives ended the run");
    Require(game.StuckKnives() == 300, "not every knife is stuck");
    for (auto _ : state) game.Engine->Frame();
    Require(StartGame::Mode == GameModeEnum::Play, "the run ended while measuring");
    state.counters["score"] = double(StartGame::Score);
}
BENCHMARK(FrameWith300StuckKnives)->Unit(benchmark::kMicrosecond);

void FrameInWhichAKnifeSticks(benchmark::State& state) {
    Game game;
    game.StartRun();
    game.StickKnives(300);
    game.Step(150);
    for (auto _ : state) {
        state.PauseTiming();
        bw::GameObject* knife = game.TheLauncher()->Pool.Get();
        Require(knife != nullptr, "the pool ran dry");
        // The copy starts away from the crowded rim (see StickKnives).
        knife->GetTransform().SetPosition(game.Arrival(*knife) + bw::Vec3{0, -50, 0});
        game.Step(1);
        auto* reparent = knife->GetComponent<bladewheel::Reparent>();
        const int score = StartGame::Score;
        // The throw's end, as the tween's completion calls it, lands in the measured
        // frame: the knife reaches the rim and sticks.
        const bw::Vec3 arrival = game.Arrival(*knife);
        bw::Scheduler::Of(*game.Engine).After(reparent, 0.0f, bw::Segment::GameTime, [reparent, arrival] {
            reparent->GetTransform().SetPosition(arrival);
            reparent->ReparentGameObject();
        });
        state.ResumeTiming();
        game.Engine->Frame();
        state.PauseTiming();
        Require(StartGame::Score > score, "the knife did not stick"); // by the multiplier, which the full meter raises
        if (game.StuckKnives() > 420) { // keep the wheel as full as in the 300-knife frame
            bw::GameObject* w = game.Engine->Find("Wheel");
            for (int i = w->ChildCount() - 1; i >= 0 && game.StuckKnives() > 300; --i)
                if (w->Child(i)->Tag == "Knife") game.Engine->DestroyImmediate(w->Child(i));
        }
        state.ResumeTiming();
    }
    Require(StartGame::Mode == GameModeEnum::Play, "the run ended while measuring");
}
BENCHMARK(FrameInWhichAKnifeSticks)->Unit(benchmark::kMicrosecond);

void FillKnifePool(benchmark::State& state) {
    Game game;
    Launcher* launcher = game.TheLauncher();
    for (auto _ : state) {
        launcher->Pool.Setup(launcher->LaunchFab);
        state.PauseTiming();
        for (const bw::Ref<bw::GameObject>& k : launcher->Pool.Knives)
            if (bw::GameObject* o = k.Get()) game.Engine->DestroyImmediate(o);
        state.ResumeTiming();
    }
    state.counters["knives"] = 512;
}
BENCHMARK(FillKnifePool)->Unit(benchmark::kMillisecond);

void CopyKnifeTemplate(benchmark::State& state) {
    Game game;
    const bw::GameObject& fab = *game.TheLauncher()->LaunchFab.Get();
    std::vector<bw::Ref<bw::GameObject>> copies;
    copies.reserve(512);
    for (auto _ : state) {
        for (int i = 0; i < 512; ++i) {
            bw::GameObject* copy = game.Engine->Instantiate(fab);
            copy->SetActive(false);
            copies.emplace_back(copy);
        }
        state.PauseTiming();
        for (const bw::Ref<bw::GameObject>& k : copies)
            if (bw::GameObject* o = k.Get()) game.Engine->DestroyImmediate(o);
        copies.clear();
        state.ResumeTiming();
    }
    state.counters["copies/s"] = benchmark::Counter(double(state.iterations()) * 512, benchmark::Counter::kIsRate);
}
BENCHMARK(CopyKnifeTemplate)->Unit(benchmark::kMillisecond);

} // namespace
