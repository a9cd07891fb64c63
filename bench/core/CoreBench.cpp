// Engine core costs, headless:
// - CopyKnifeTemplate: 512 copies of a knife-like template (3 objects, 5
//   components, a completion binding inside the copy), each hidden after it is
//   made, as the knife pool fills. Goal: 2 ms for the 512.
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
#include "platform/core/CoreTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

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

// Stand-ins for a knife's parts: fields copied like the real ones.
class BenchStick : public bw::Component {
public:
    std::string ParentName = "Wheel";
    int Hits = 0;
    void Stick() { ++Hits; }
};
class BenchBox : public bw::Component {
public:
    bw::Vec3 Size{1.0f};
    bw::Vec3 Center{0.0f};
    bool IsTrigger = false;
};

void RegisterBenchTypes() {
    bw::RegisterCoreTypes();
    bw::Registry::Global().Component<BenchSpin>("BenchSpin").Field("Speed", &BenchSpin::Speed);
    bw::Registry::Global().Component<BenchStick>("BenchStick").Field("ParentName", &BenchStick::ParentName).Method("Stick", &BenchStick::Stick);
    bw::Registry::Global()
        .Component<BenchBox>("BenchBox")
        .Field("Size", &BenchBox::Size)
        .Field("Center", &BenchBox::Center)
        .Field("IsTrigger", &BenchBox::IsTrigger);
}

constexpr const char* kKnife = R"({ "template": {
  "name": "Knife", "id": "root", "tag": "Knife",
  "components": [
    { "type": "Tween", "Tweens": [ { "Property": "PositionY", "World": true, "To": [10.2, 0, 0, 0], "Duration": 0.13,
        "Ease": "OutQuad", "OnComplete": [ { "target": "#root", "component": "BenchStick", "method": "Stick" } ] } ] },
    { "type": "BenchStick", "ParentName": "Wheel" },
    { "type": "BenchBox", "Size": [0.14, 0.84, 0.06], "Center": [0, -0.3, 0] }
  ],
  "children": [
    { "name": "Model", "components": [
      { "type": "Tween", "Tweens": [ { "Property": "PunchScale", "To": [0.12, -0.08, 0.12, 0], "Duration": 0.18 } ] } ] },
    { "name": "Edge", "components": [
      { "type": "BenchBox", "IsTrigger": true, "Size": [0.08, 0.7, 0.06], "Center": [0, -0.37, 0] } ] }
  ] } })";

constexpr const char* kMover = R"({ "template": {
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
        Write("resources/Bench/Knife.json", kKnife);
        Write("resources/Bench/Mover.json", kMover);
        Write("scenes/bench.json", R"({ "objects": [ { "name": "Wheel" } ] })");
        RegisterBenchTypes();
        Engine = std::make_unique<bw::Engine>(bw::EngineDef{.AssetsRoot = _root, .DataDir = {}}, std::make_unique<bw::HeadlessBackend>());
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

void CopyKnifeTemplate(benchmark::State& state) {
    bw::Log::SetEcho(false);
    Bench bench;
    const bw::GameObject& knife = bench.Template("Knife");
    std::vector<bw::GameObject*> copies;
    copies.reserve(512);
    for (auto _ : state) {
        for (int i = 0; i < 512; ++i) {
            bw::GameObject* copy = bench.Engine->Instantiate(knife);
            copy->SetActive(false);
            copies.push_back(copy);
        }
        state.PauseTiming();
        for (bw::GameObject* c : copies) bench.Engine->DestroyImmediate(c);
        copies.clear();
        state.ResumeTiming();
    }
    state.counters["copies/s"] = benchmark::Counter(double(state.iterations()) * 512, benchmark::Counter::kIsRate);
}
BENCHMARK(CopyKnifeTemplate)->Unit(benchmark::kMillisecond);

void FrameOf1000Movers(benchmark::State& state) {
    bw::Log::SetEcho(false);
    Bench bench;
    const bw::GameObject& mover = bench.Template("Mover");
    for (int i = 0; i < 1000; ++i) bench.Engine->Instantiate(mover);
    for (int i = 0; i < 3; ++i) bench.Engine->Frame(); // every component has started
    if (bench.Engine->GetTweens().PlayingCount() != 1000) std::abort();
    for (auto _ : state) bench.Engine->Frame();
    state.counters["objects"] = 1000;
}
BENCHMARK(FrameOf1000Movers)->Unit(benchmark::kMicrosecond);

} // namespace
