// A live run over the real content, headless (the whole game installed, no
// window):
// - FrameWith300StuckKnives: one frame of a run in Play with 300 knives stuck in
//   the turning wheel (pooled knives attached to the wheel as Reparent does, at
//   spots where they do not touch, and 2.5 s later, once their throw tweens and
//   box colliders are gone). Goal: 0.3 ms.
// - FillKnifePool: the pool filled with 512 copies of the real knife template,
//   as a run starts. Goal: 2 ms.
// - FillKnifePoolHiddenCopies: the same copies made inactive from the start
//   (what the fill would cost if the copies' components were created when shown).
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
#include "gameplay/StartGame.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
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
        auto installed = bw::app::InstallGame(*Engine, {.DataDir = _data, .StateDir = {}, .PicturesDir = _data,
                                                        .Window = false, .AutoPlayerName = "Bench"});
        Require(installed.Ok(), "installing the game failed");
        Engine->LoadScene("main", bw::LoadMode::Single);
        for (int i = 0; i < 30 && !(Engine->IsSceneLoaded("menu") && TheLauncher() && TheLauncher()->LaunchFab.Get()); ++i)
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
    // Attaches count pooled knives to the wheel as Reparent does, 30 to a ring of
    // the wheel and rings 0.08 apart along its axis, so that no two touch.
    void StickKnives(int count) {
        bw::GameObject* wheel = Engine->Find("Wheel");
        Launcher* launcher = TheLauncher();
        const bw::Vec3 at = launcher->GetTransform().Position();
        bw::Transform& wt = wheel->GetTransform();
        const bw::Vec3 wheelEuler = wt.EulerAngles();
        for (int i = 0; i < count; ++i) {
            bw::GameObject* knife = launcher->Pool.Get();
            Require(knife != nullptr, "the pool ran dry");
            wt.SetEulerAngles({wheelEuler.x, wheelEuler.y, wheelEuler.z + float(i % 30) * 12.0f});
            knife->GetTransform().SetPosition({at.x, 10.2f, at.z + 0.08f * float(i / 30 - 5)});
            knife->GetTransform().SetParent(&wt, true);
            Engine->Destroy(knife->GetComponent<bw::TweenComponent>(), 2.0f);
            Engine->Destroy(knife->GetComponent<bw::BoxCollider>(), 2.0f);
            StartGame::AddScore();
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

// For comparison: the same 512 copies made from the template while it is hidden,
// so each copy is inactive from the start and its components (physics bodies,
// renderers) are created only when the pool hands it out, not created and then
// removed again at the fill.
void FillKnifePoolHiddenCopies(benchmark::State& state) {
    Game game;
    Launcher* launcher = game.TheLauncher();
    bw::GameObject& fab = *launcher->LaunchFab.Get();
    std::vector<bw::Ref<bw::GameObject>> copies;
    copies.reserve(512);
    for (auto _ : state) {
        fab.SetActive(false);
        for (int i = 0; i < 512; ++i) copies.emplace_back(game.Engine->Instantiate(fab));
        fab.SetActive(true);
        state.PauseTiming();
        for (const bw::Ref<bw::GameObject>& k : copies)
            if (bw::GameObject* o = k.Get()) game.Engine->DestroyImmediate(o);
        copies.clear();
        state.ResumeTiming();
    }
    state.counters["knives"] = 512;
}
BENCHMARK(FillKnifePoolHiddenCopies)->Unit(benchmark::kMillisecond);

} // namespace
