// Frame time of the game's busiest view: 512 knives stuck in the turning
// wheel plus 88 more in flight and in the launcher (all sharing one mesh and
// material, as the pool's copies do), the wheel with its pattern shader, and
// 40 distinct burst pieces, at 540 x 960. Each iteration is one whole engine
// frame (render, present) finished on the GPU. Reports the median and the
// 99th percentile in milliseconds, and the draw calls of a frame.
// Also the read of the heaviest knife's file that a mesh makes again at its first
// draw (on the game thread, when the menu's carousel first shows that knife).
#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/VirtualDisplay.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/GltfLoader.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshShapes.h"
#include "platform/render/Render.h"
#include "platform/render/Texture.h"
#include "platform/tween/TweenPlayer.h"

namespace bw {
namespace {

// Appends mesh placed by xf into (v, idx).
void Append(std::vector<Vertex>& v, std::vector<uint32_t>& idx, const Mesh& m, const Mat4& xf) {
    // Taken before the loop grows v, so the mesh's own indices, which count from 0, land on its
    // copies. With 24 vertices already in v, index 3 becomes 27.
    uint32_t base = uint32_t(v.size());
    // The inverse transpose keeps normals perpendicular to their faces under uneven scale, such as
    // the blade's 0.12, 0.02, 0.5. It needs an invertible matrix, so no axis of xf may be scaled
    // to zero.
    glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(xf)));
    for (Vertex x : m.Vertices()) {
        x.Position = Vec3(xf * Vec4(x.Position, 1));
        x.Normal = glm::normalize(n * x.Normal);
        v.push_back(x);
    }
    for (uint32_t i : m.Indices()) idx.push_back(base + i);
}

// A knife of about 200 triangles, 0.9 m long along +Y: blade, guard, handle, pommel.
std::shared_ptr<Mesh> MakeKnife() {
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    auto at = [](Vec3 p, Vec3 s, Vec3 rotDeg = Vec3(0.0f)) {
        return glm::translate(Mat4(1.0f), p) * glm::mat4_cast(QuatFromEuler(rotDeg)) * glm::scale(Mat4(1.0f), s);
    };
    Append(v, idx, *MakeCylinder(0.5f, 1.0f, 8, Color(0.8f, 0.82f, 0.85f, 1)),
           at({0, 0.25f, 0}, {0.12f, 0.02f, 0.5f}, {90, 0, 0}));
    Append(v, idx, *MakeBox({0.22f, 0.04f, 0.05f}, Color(0.3f, 0.3f, 0.32f, 1)), at({0, -0.02f, 0}, {1, 1, 1}));
    Append(v, idx, *MakeCylinder(0.035f, 0.3f, 24, Color(0.35f, 0.2f, 0.1f, 1)),
           at({0, -0.2f, 0}, {1, 1, 1}, {90, 0, 0}));
    Append(v, idx, *MakeCylinder(0.045f, 0.05f, 16, Color(0.3f, 0.3f, 0.32f, 1)),
           at({0, -0.37f, 0}, {1, 1, 1}, {90, 0, 0}));
    return std::make_shared<Mesh>(std::move(v), std::move(idx));
}

// A rough chunk: a box with jittered corners (each piece its own mesh).
std::shared_ptr<Mesh> MakePiece(int seed) {
    auto box = MakeBox({0.25f, 0.2f, 0.15f});
    std::vector<Vertex> v = box->Vertices();
    for (Vertex& x : v) {
        // The jitter depends on nothing but the seed and the position, so vertices that share a
        // corner move together and the box stays closed. With seed 1 and a position term of 16,
        // 7935 % 13 is 5, and the corner is scaled by 0.8 + 0.4 * 5 / 13, about 0.95.
        float j = float((seed * 7919 + int(x.Position.x * 97 + x.Position.y * 31 + x.Position.z * 17)) % 13) / 13.0f;
        x.Position *= 0.8f + 0.4f * j;
    }
    // Only positions were moved: normals and indices are still those of the plain box.
    return std::make_shared<Mesh>(std::move(v), box->Indices());
}

// Twelve equal sectors around the centre, pure red, green and blue in turn, used when the pattern
// file cannot be loaded.
std::shared_ptr<Texture> MakePattern() {
    const int n = 256;
    std::vector<uint8_t> px(size_t(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float a = std::atan2(float(y - n / 2), float(x - n / 2));
            // Adding 3.1416 turns the range of atan2, -pi to pi, into 0 to just under 6.2832, so
            // the sector number stays within 0 to 11 before the remainder picks a channel. Angle 0
            // gives sector 6, which is red.
            int sector = int((a + 3.1416f) / 6.2832f * 12.0f) % 3;
            uint8_t* p = &px[size_t((y * n + x) * 4)];
            p[0] = sector == 0 ? 255 : 0;
            p[1] = sector == 1 ? 255 : 0;
            p[2] = sector == 2 ? 255 : 0;
            p[3] = 255;
        }
    // With Srgb off, the channel values are used as plain numbers and not decoded as colours.
    return std::make_shared<Texture>(n, n, std::move(px), TextureDef{.Srgb = false});
}

// The game's generated content when it has been built, else meshes made here.
std::filesystem::path Content() {
    // The environment variable wins over the path compiled in, so one binary can be pointed at
    // other content.
    if (const char* env = std::getenv("BW_ASSETS")) return env;
    return BW_BENCH_CONTENT;
}

// A missing file and a failed load both give the fallback without a message, so two machines may
// measure different meshes; the knife_vertices counter helps to tell such runs apart. The
// error_code form of exists keeps a file system error from throwing.
std::shared_ptr<Mesh> ContentMesh(const std::string& rel, std::shared_ptr<Mesh> fallback) {
    std::filesystem::path file = Content() / rel;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return fallback;
    auto m = LoadGltfMesh(file, rel);
    return m ? m.Value() : fallback;
}

struct GameView {
    VirtualDisplay Display;
    std::unique_ptr<Engine> E;
    GameObject* Wheel = nullptr;
    std::string Problem;

    GameView() {
        if (!std::getenv("BW_BENCH_USE_DISPLAY")) {
            auto d = Display.Start(1280, 1280);
            if (!d) {
                Problem = d.GetError().Message;
                return;
            }
        }
        auto window = SdlBackend::Create({.Width = 540, .Height = 960, .Hidden = true});
        if (!window) {
            Problem = window.GetError().Message;
            return;
        }
        RegisterTweenTypes();
        RegisterRenderTypes();
        E = std::make_unique<Engine>(EngineDef{.AssetsRoot = BW_BENCH_ASSETS, .DataDir = {}},
                                     std::move(window.Value()));
        InstallRender(*E, {.ShaderDir = BW_BENCH_SHADERS});
        Build();
    }

    void Build() {
        Engine& e = *E;
        auto steel = std::make_shared<Material>("lit");
        steel->SetColor("_Color", Color(1, 1, 1, 1));
        steel->SetFloat("_Glossiness", 0.7f);
        auto wheelMat = std::make_shared<Material>("wheel");
        wheelMat->SetColor("_ColorR", Color(0.9f, 0.3f, 0.2f, 1));
        wheelMat->SetColor("_ColorG", Color(0.95f, 0.85f, 0.3f, 1));
        wheelMat->SetColor("_ColorB", Color(0.2f, 0.5f, 0.9f, 1));
        auto pattern = LoadTextureFile(Content() / "textures/wheel_pattern_0.png", "textures/wheel_pattern_0.png");
        wheelMat->SetTexture("_Pattern", pattern ? pattern.Value() : MakePattern());
        auto pieceMat = std::make_shared<Material>("lit");
        pieceMat->SetColor("_Color", Color(0.6f, 0.8f, 0.4f, 1));
        // The heaviest knife of the catalogue.
        auto knife = ContentMesh("meshes/knife_katana.gltf", MakeKnife());
        KnifeVertices = knife->VertexCount();

        // An empty scene holds the objects made in code.
        auto s = e.LoadSceneNow("bench_empty");
        if (!s) {
            Problem = s.GetError().Message;
            return;
        }
        GameObject* cam = e.CreateObject("Cam");
        cam->GetTransform().SetPosition({0, 0.3f, 5.5f});
        Camera* c = cam->AddComponent<Camera>();
        c->FieldOfView = 50;
        c->ClearColor = Color(0.1f, 0.12f, 0.2f, 1);
        c->GradientTop = Color(0.3f, 0.35f, 0.55f, 1);
        GameObject* sun = e.CreateObject("Sun");
        sun->GetTransform().SetEulerAngles({-40, 20, 0});
        sun->AddComponent<Light>();

        Wheel = e.CreateObject("Wheel");
        Wheel->GetTransform().SetPosition({0, 1.0f, 0});
        auto* wr = Wheel->AddComponent<MeshRenderer>();
        wr->Mesh = ContentMesh("meshes/wheel.gltf", MakeCylinder(1.0f, 0.3f, 64));
        wr->SetMaterial(wheelMat);
        const float length = knife->BoundsMax().y - knife->BoundsMin().y;
        for (int i = 0; i < 512; ++i) {
            GameObject* k = e.CreateObject("Knife", Wheel);
            float a = float(i) / 512.0f * 6.2832f;
            float r = 1.0f + length * 0.3f;
            k->GetTransform().SetLocalPosition({std::cos(a) * r, std::sin(a) * r, 0.01f * float(i % 7)});
            k->GetTransform().SetLocalEulerAngles({0, 0, glm::degrees(a) + 90.0f});
            auto* kr = k->AddComponent<MeshRenderer>();
            kr->Mesh = knife;
            kr->SetMaterial(steel);
        }
        // Knives in flight and waiting at the launcher.
        for (int i = 0; i < 88; ++i) {
            GameObject* k = e.CreateObject("Flying");
            k->GetTransform().SetPosition({-1.2f + 0.3f * float(i % 9), -2.2f + 0.12f * float(i / 9), 0.3f});
            auto* kr = k->AddComponent<MeshRenderer>();
            kr->Mesh = knife;
            kr->SetMaterial(steel);
        }
        // The burst target's pieces, each its own mesh.
        for (int i = 0; i < 40; ++i) {
            GameObject* p = e.CreateObject("Piece");
            float a = float(i) * 0.6f;
            p->GetTransform().SetPosition({std::cos(a) * (0.2f + 0.02f * float(i)), 1.0f + std::sin(a) * 0.6f, 0.5f});
            p->GetTransform().SetEulerAngles({float(i * 37), float(i * 53), 0});
            const char* targets[] = {"cat", "owl", "panda"};
            std::string rel =
                std::string("meshes/target_") + targets[i / 14 % 3] + "_piece_" + std::to_string(i % 14) + ".gltf";
            auto* pr = p->AddComponent<MeshRenderer>();
            pr->Mesh = ContentMesh(rel, MakePiece(i));
            pr->SetMaterial(pieceMat);
        }
    }
    size_t KnifeVertices = 0;
};

void BM_GameViewFrame(benchmark::State& state) {
    // Built on the first call and kept, so repeated runs share one window and one scene.
    static GameView view;
    if (!view.Problem.empty() || !view.E) {
        state.SkipWithError(("no window: " + view.Problem).c_str());
        return;
    }
    Engine& e = *view.E;
    for (int i = 0; i < 10; ++i) e.Frame(); // warm up: uploads, shader builds
    std::vector<double> ms;
    ms.reserve(size_t(state.max_iterations));
    float angle = 0;
    for (auto _ : state) {
        angle += 2.0f;
        view.Wheel->GetTransform().SetLocalEulerAngles({0, 0, angle});
        auto t0 = std::chrono::steady_clock::now();
        e.Frame();
        // Waits until the GPU has finished; without it the time would cover little more than
        // issuing the commands.
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    auto* rs = e.GetSystem<RenderSystem>();
    // Done after the loop, so the capture and its extra frame stay out of the samples. The
    // counters below then describe that extra frame.
    if (const char* shot = std::getenv("BW_BENCH_SCREENSHOT")) { // to look at what was measured
        rs->RequestScreenshot(shot);
        e.Frame();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    // For 300 sorted samples this is index 297, with two slower frames above it; the median is
    // index 150.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["draw_calls"] = rs->Stats().DrawCalls;
    state.counters["instances"] = rs->Stats().Instances;
    state.counters["triangles"] = double(rs->Stats().Triangles);
    state.counters["knife_vertices"] = double(view.KnifeVertices);
}
// The count is fixed so that the percentiles rest on a known, non-empty set of samples.
BENCHMARK(BM_GameViewFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_KnifeMeshReadAtFirstDraw(benchmark::State& state) {
    const std::string rel = "meshes/knife_katana.gltf";
    const std::filesystem::path file = Content() / rel;
    size_t vertices = 0;
    for (auto _ : state) {
        Result<GltfGeometry> g = ReadGltfGeometry(file, rel);
        if (!g) {
            state.SkipWithError(g.GetError().Message.c_str());
            return;
        }
        vertices = g->Vertices.size();
        benchmark::DoNotOptimize(g->Vertices.data());
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_KnifeMeshReadAtFirstDraw)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace bw
