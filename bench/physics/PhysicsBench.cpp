// One physics step of the game's worst moment: the wheel turning with up to a
// thousand stuck knives, one knife in flight towards it and forty convex pieces
// of a burst target tumbling against the wheel and the floor.
//   BM_StuckBoxes/N      N body-less box colliders riding the wheel's kinematic body
//   BM_StuckKnifeParts/N N knives as a knife template builds them: a box on the
//                        knife, and a thin part with a kinematic body and a trigger,
//                        moved to "StuckKnifeHit" as the game does when a knife
//                        sticks (neighbours' triggers overlap beyond ~780 knives,
//                        but that layer meets only the flying knife's "KnifeHit")
//   BM_TouchingKnifeParts/N  the same with 4 cm triggers that overlap their
//                        neighbours. Goal: 150 us at 1,000 knives.
//   BM_TouchingKnifePartsOneLayer/N  for comparison: stuck parts left on "KnifeHit",
//                        which meets itself, so every overlap reports a stay each step
// Every run checks first that the flying knife still hears the stuck ones.
// The pieces are thrown again every 50 steps so that they never settle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Physics.h"
#include "platform/tween/TweenPlayer.h"

namespace {

using namespace bw;

std::string Base64(const unsigned char* data, size_t n) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < n; i += 3) {
        unsigned v = unsigned(data[i]) << 16 | (i + 1 < n ? unsigned(data[i + 1]) << 8 : 0u) |
                     (i + 2 < n ? unsigned(data[i + 2]) : 0u);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < n ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < n ? abc[v & 63] : '=';
    }
    return out;
}

// A lumpy piece of about 0.3 m across.
std::string PieceMesh(int seed) {
    std::mt19937 rng{unsigned(seed)};
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> p;
    for (int i = 0; i < 24; ++i) {
        Vec3 d = glm::normalize(Vec3(u(rng), u(rng), u(rng))) * (0.1f + 0.05f * std::fabs(u(rng)));
        p.insert(p.end(), {d.x, d.y, d.z});
    }
    std::string uri =
        "data:application/octet-stream;base64," + Base64(reinterpret_cast<unsigned char*>(p.data()), p.size() * 4);
    std::string len = std::to_string(p.size() * 4);
    return R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": )" + len + R"(, "uri": ")" + uri +
           R"("}], "bufferViews": [{"buffer": 0, "byteLength": )" + len +
           R"(}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 24, "type": "VEC3"}],
           "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})";
}

void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Stands in for the game's HitRegister: hears every contact of its knife.
class Listener : public Component {
public:
    int Heard = 0;
    void OnTriggerEnter(const Contact&) override { ++Heard; }
    void OnTriggerStay(const Contact&) override { ++Heard; }
};

class LateRun {
public:
    // hitWidth: the width of a knife's trigger part (m); 0 for body-less boxes only.
    // stuckLayer: the layer of the stuck knives' trigger parts.
    LateRun(int knives, float hitWidth, const char* stuckLayer = "StuckKnifeHit") {
        bool parts = hitWidth > 0;
        _root = std::filesystem::temp_directory_path() / ("bw-physics-bench-" + std::to_string(::getpid()));
        Write(_root / "physics.json", R"({"layers": ["Default", "KnifeHit", "KnifeBody", "Pieces", "StuckKnifeHit"],
            "collisions": [["Default", "Default"], ["KnifeHit", "KnifeHit"], ["KnifeHit", "StuckKnifeHit"],
                           ["Pieces", "Pieces"], ["Pieces", "Default"]]})");
        for (int i = 0; i < 4; ++i) Write(_root / ("meshes/piece" + std::to_string(i) + ".gltf"), PieceMesh(i));

        std::string stuck;
        for (int i = 0; i < knives; ++i) {
            float a = 2.0f * glm::pi<float>() * float(i) / float(knives);
            std::string at = std::to_string(1.5f * std::cos(a)) + ", " + std::to_string(1.5f * std::sin(a)) + ", 0";
            std::string turn = "0, 0, " + std::to_string(glm::degrees(a) - 90.0f);
            stuck += i ? "," : "";
            if (!parts) {
                stuck += R"({"name": "Knife", "layer": "KnifeHit", "position": [)" + at + R"(], "rotation": [)" + turn +
                         R"(], "components": [{"type": "BoxCollider", "Size": [0.08, 0.6, 0.02]}]})";
            } else {
                stuck += R"({"name": "Knife", "layer": "KnifeBody", "position": [)" + at + R"(], "rotation": [)" +
                         turn +
                         R"(], "components": [{"type": "BoxCollider", "Size": [0.08, 0.6, 0.02]}], "children": [
                    {"name": "Hit", "layer": ")" +
                         std::string(stuckLayer) +
                         R"(", "position": [0, 0.2, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
                        {"type": "BoxCollider", "Size": [)" +
                         std::to_string(hitWidth) + R"(, 0.2, 0.012], "IsTrigger": true},
                        {"type": "Listener"}]}]})";
            }
        }
        std::string pieces;
        for (int i = 0; i < 40; ++i) {
            pieces += std::string(i ? "," : "") +
                      R"({"name": "Piece", "layer": "Pieces", "components": [{"type": "RigidBody", "Mass": 0.2},
                {"type": "ConvexCollider", "Mesh": "meshes/piece)" +
                      std::to_string(i % 4) + R"(.gltf"}]})";
        }
        Write(_root / "scenes/late.json", R"({"objects": [
            {"name": "Floor", "position": [0, -4, 0], "components": [{"type": "BoxCollider", "Size": [20, 1, 20]}]},
            {"name": "Wheel", "position": [0, 1, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
                {"type": "SphereCollider", "Radius": 1.2}], "children": [)" +
                                              stuck + R"(]},
            {"name": "Flying", "layer": "KnifeHit", "position": [0, -4, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
                {"type": "BoxCollider", "Size": [0.04, 0.2, 0.02], "IsTrigger": true}, {"type": "Listener"}]},
            {"name": "Fractured", "position": [0, 1, 0.8], "children": [)" +
                                              pieces + R"(]}]})");

        RegisterTweenTypes();
        RegisterPhysicsTypes();
        Registry::Global().Component<Listener>("Listener");
        Log::SetEcho(false);
        _engine = std::make_unique<Engine>(EngineDef{.AssetsRoot = _root, .DataDir = {}},
                                           std::make_unique<HeadlessBackend>());
        _world = &_engine->AddSystem(std::make_unique<PhysicsWorld>(*_engine));
        auto scene = _engine->LoadSceneNow("late");
        if (!scene) throw std::runtime_error(scene.GetError().Message);
        _wheel = _engine->Find("Wheel");
        _flying = _engine->Find("Flying");
        GameObject* fractured = _engine->Find("Fractured");
        for (int i = 0; i < fractured->ChildCount(); ++i) _pieces.push_back(fractured->Child(i));
        if (parts) CheckTheFlyingKnifeHearsAStuckOne();
        Burst();
    }

    // The failure still works: the flying knife put onto the first stuck knife's hit part hears it.
    void CheckTheFlyingKnifeHearsAStuckOne() {
        GameObject* hit = _wheel->Child(0)->Child(0);
        _world->Step(0.0f);
        _flying->GetTransform().SetPosition(hit->GetTransform().Position());
        _flying->GetTransform().SetRotation(hit->GetTransform().Rotation());
        _world->Step(0.02f);
        if (_flying->GetComponent<Listener>()->Heard == 0)
            throw std::runtime_error("the flying knife no longer meets stuck knives");
        _flying->GetTransform().SetPosition({0, -4, 0});
        _world->Step(0.02f);
    }
    ~LateRun() {
        _engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }

    // The pieces gather in a ball in front of the wheel and fly apart.
    void Burst() {
        for (size_t i = 0; i < _pieces.size(); ++i) {
            float a = float(i) * 2.39996f, y = 1.0f - 2.0f * (float(i) + 0.5f) / float(_pieces.size());
            float r = std::sqrt(1 - y * y);
            _pieces[i]->GetTransform().SetPosition(Vec3(0, 1, 0.8f) + 0.5f * Vec3(r * std::cos(a), y, r * std::sin(a)));
            RigidBody* body = _pieces[i]->GetComponent<RigidBody>();
            body->Velocity = Vec3(0.0f);
            body->AngularVelocity = Vec3(0.0f);
        }
        _world->Step(0.0f); // place them
        for (GameObject* p : _pieces) {
            RigidBody* body = p->GetComponent<RigidBody>();
            body->AddExplosionForce(2.0f, Vec3(0, 1, 0.8f), 3.0f, 0.5f);
            body->AddTorqueImpulse(_engine->GetRandom().OnUnitSphere() * 0.01f);
        }
    }

    // One step of the run: the wheel turns 3 degrees, the flying knife climbs, physics steps.
    void Advance() {
        ++_step;
        _wheel->GetTransform().SetEulerAngles({0, 0, 3.0f * float(_step)});
        _flying->GetTransform().SetPosition({0, -4.0f + 0.12f * float(_step % 20), 0});
        _world->Step(0.02f);
    }
    int StepIndex() const { return _step; }
    PhysicsWorld& World() { return *_world; }

private:
    std::filesystem::path _root;
    std::unique_ptr<Engine> _engine;
    PhysicsWorld* _world = nullptr;
    GameObject* _wheel = nullptr;
    GameObject* _flying = nullptr;
    std::vector<GameObject*> _pieces;
    int _step = 0;
};

void Run(benchmark::State& state, float hitWidth, const char* stuckLayer = "StuckKnifeHit") {
    LateRun run(int(state.range(0)), hitWidth, stuckLayer);
    for (auto _ : state) {
        run.Advance();
        if (run.StepIndex() % 50 == 0) {
            state.PauseTiming();
            run.Burst();
            state.ResumeTiming();
        }
    }
    state.counters["colliders"] = double(run.World().ColliderCount());
    state.counters["bullet_objects"] = double(run.World().BulletObjectCount());
}

void BM_StuckBoxes(benchmark::State& state) { Run(state, 0.0f); }
void BM_StuckKnifeParts(benchmark::State& state) { Run(state, 0.012f); }
void BM_TouchingKnifeParts(benchmark::State& state) { Run(state, 0.04f); }
void BM_TouchingKnifePartsOneLayer(benchmark::State& state) { Run(state, 0.04f, "KnifeHit"); }

// Building the late run and tearing it down again (a continue destroys every knife).
void BM_LoadAndUnload(benchmark::State& state) {
    for (auto _ : state) LateRun run(int(state.range(0)), 0.012f);
}

BENCHMARK(BM_StuckBoxes)->Arg(100)->Arg(200)->Arg(512)->Arg(600)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StuckKnifeParts)->Arg(100)->Arg(200)->Arg(512)->Arg(600)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TouchingKnifeParts)->Arg(512)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TouchingKnifePartsOneLayer)->Arg(512)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAndUnload)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace
