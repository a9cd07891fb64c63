// Engine core costs, headless (copies of the real knife template are measured
// in bench/gameplay, over the game's own components):
// - FrameOf1000Movers: one frame with 1,000 active objects, each with a
//   component that updates every frame and an endless yoyo tween. Goal: 0.2 ms.
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenPlayer.h"

namespace {

// Turns its object a little every frame.
class BenchSpin : public bw::Component {
public:
    float Speed = 90; // degrees per second
    void OnUpdate() override {
        bw::Transform& t = GetTransform();
        const float step = glm::radians(Speed * bw::Engine::Get().GetTime().DeltaTime);
        t.SetLocalRotation(t.LocalRotation() * glm::angleAxis(step, bw::Vec3(0, 0, 1)));
    }
};

void RegisterBenchTypes() {
    bw::RegisterTweenTypes();
    bw::Registry::Global().Component<BenchSpin>("BenchSpin").Field("Speed", &BenchSpin::Speed);
}

constexpr const char* MoverTemplate = R"({ "template": {
  "name": "Mover",
  "components": [
    { "type": "BenchSpin", "Speed": 45 },
    { "type": "Tween", "Tweens": [ { "Property": "PositionX", "To": [2, 0, 0, 0], "Duration": 1.5, "Ease": "InOutSine",
        "Loops": -1, "LoopType": "Yoyo", "AutoPlay": true } ] }
  ] } })";

// A scratch content folder and an engine over it.
class Bench {
public:
    Bench() {
        std::random_device rd;
        _root = std::filesystem::temp_directory_path() / ("bw-core-bench-" + std::to_string(rd()));
        Write("resources/Bench/Mover.json", MoverTemplate);
        Write("scenes/bench.json", R"({ "objects": [ { "name": "Wheel" } ] })");
        RegisterBenchTypes();
        Engine = std::make_unique<bw::Engine>(bw::EngineDef{.AssetsRoot = _root, .DataDir = {}},
                                              std::make_unique<bw::HeadlessBackend>());
        if (!Engine->LoadSceneNow("bench").Ok()) std::abort();
    }
    ~Bench() {
        Engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }
    const bw::GameObject& Template(const std::string& name) {
        auto t = Engine->GetAssets().Load<bw::Template>("resources/Bench/" + name + ".json");
        if (!t) std::abort();
        return *t.Value()->Root;
    }

    std::unique_ptr<bw::Engine> Engine;

private:
    void Write(const std::string& rel, const char* text) {
        std::filesystem::create_directories((_root / rel).parent_path());
        std::ofstream(_root / rel) << text;
    }
    std::filesystem::path _root;
};

void FrameOf1000Movers(benchmark::State& state) {
    bw::Log::SetEcho(false);
    Bench bench;
    const bw::GameObject& mover = bench.Template("Mover");
    for (int i = 0; i < 1000; ++i) bench.Engine->Instantiate(mover);
    for (int i = 0; i < 3; ++i) bench.Engine->Frame(); // every component has started
    if (bw::TweenPlayer::Of(*bench.Engine).PlayingCount() != 1000) std::abort();
    for (auto _ : state) bench.Engine->Frame();
    state.counters["objects"] = 1000;
}
BENCHMARK(FrameOf1000Movers)->Unit(benchmark::kMicrosecond);

} // namespace
