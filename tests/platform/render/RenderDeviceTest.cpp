// The RenderSystem draws through the device its backend brings: the frame is
// cleared to the main camera's colour, the view's list holds the active
// renderers at their draw placement, and the capture is handed to the device.
// Without a device (headless) it draws through the null device, which asks for
// no draw list and refuses screenshots at once.
#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshShapes.h"
#include "platform/render/Render.h"
#include "platform/render/RenderDevice.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace bw::testing {
namespace {

// Records what the renderer asks of it; draws nothing.
class RecordingDevice : public RenderDevice {
public:
    GraphicsApi Api() const override { return GraphicsApi::OpenGl; }
    // A copy is kept, so a test can compare the setup long after the caller's own object is gone.
    void Prepare(const RenderDeviceSetup& setup) override { Setup = setup; }
    void Preload(Asset&) override {}
    bool SrgbFramebuffer() const override { return true; }
    // Clear is shared with BeginScene: whichever of the two opened the picture last leaves its
    // colour there. The counters Frames and Scenes tell which one it was.
    void BeginFrame(IVec2 size, Color clear) override {
        FrameSize = size;
        Clear = clear;
        ++Frames;
    }
    // A refusal returns before anything is recorded, so Scenes stays 0 and Clear keeps its old
    // value. The caller then has to fall back to BeginFrame, which is how the scaling test can
    // expect Frames to be 1 for such a device.
    bool BeginScene(IVec2 size, Color clear) override {
        if (!TakesScenes) return false;
        SceneSize = size;
        Clear = clear;
        ++Scenes;
        return true;
    }
    void ResolveScene(IVec2 framebuffer) override {
        ResolvedOnto = framebuffer;
        ++Resolves;
    }
    void BeginSceneOverlay() override {}
    // The list is emptied for each view, so Added describes the latest view alone and does not
    // grow from frame to frame. Returning true accepts the view.
    bool BeginView(const ViewSetup& view, const ViewLighting&) override {
        View = view;
        Added.clear();
        return true;
    }
    // The model matrix is copied but the renderer is kept as a bare address, so Added[i].Renderer
    // may be followed only while the engine that owns the object is alive.
    void Add(const MeshRenderer& renderer, const Mat4& model, int) override { Added.push_back({&renderer, model}); }
    void DrawView(RenderStats&, const Renderer3D::Background*) override { ++Draws; }
    bool BeginTarget(RenderTarget&, const ViewDef&) override { return false; }
    void EndTarget(IVec2) override {}
    void BeginOverlay(IVec2) override {}
    Result<std::shared_ptr<ShaderProgram>> CompileShader(const std::string& name, const std::string&,
                                                         const std::string&) override {
        return MakeError(ErrorCode::Unavailable, name);
    }
    Result<void> CanReadFramebuffer(const std::filesystem::path&) const override { return {}; }
    Result<std::vector<uint8_t>> ReadFramebuffer(IVec2, const std::filesystem::path& f) override {
        return MakeError(ErrorCode::Unavailable, f.string());
    }
    // The callbacks are dropped and never called. An empty wants function converts to false, so
    // Capturing tells a capture being set from one being taken away.
    void SetFrameCapture(CaptureWants wants, CaptureSubmit, int width, CaptureBuffer) override {
        Capturing = bool(wants);
        CaptureWidth = width;
    }
    void AfterFrame(IVec2, double) override {}
    int CapturedFrames() const override { return 0; }
    double CaptureSeconds() const override { return 0.0; }

    RenderDeviceSetup Setup;
    IVec2 FrameSize{0};
    Color Clear{0.0f};
    int Frames = 0;
    int Draws = 0;
    bool TakesScenes = true; // false: a device without an offscreen scene target
    IVec2 SceneSize{0};
    int Scenes = 0;
    IVec2 ResolvedOnto{0};
    int Resolves = 0;
    ViewSetup View;
    struct Entry {
        const MeshRenderer* Renderer;
        Mat4 Model;
    };
    std::vector<Entry> Added;
    bool Capturing = false;
    // Starts at a value no real width has, so a width handed over can be told from the call never
    // having come.
    int CaptureWidth = -1;
};

// Behaves as the headless backend in everything but the device it brings. The device is borrowed,
// so it must outlive the engine that owns this backend; the tests declare it before the engine for
// that reason.
class DeviceBackend : public HeadlessBackend {
public:
    explicit DeviceBackend(RenderDevice& device) : _device(device) {}
    RenderDevice* GetRenderDevice() override { return &_device; }

private:
    RenderDevice& _device;
};

class RenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterRenderTypes(); }
    LogCapture _log;
    // A camera at z = 10 and two boxes, the second one inactive.
    std::unique_ptr<Engine> MakeEngine(RenderDevice* device) {
        // The engine takes ownership of the backend. Only the headless branch fixes the screen at
        // 320 by 480; with a device the size is left to HeadlessBackend's default, so the tests
        // compare against ScreenSize() and not against numbers.
        std::unique_ptr<Backend> backend;
        if (device) backend = std::make_unique<DeviceBackend>(*device);
        else backend = std::make_unique<HeadlessBackend>(HeadlessDef{.ScreenSize = {320, 480}});
        auto engine = std::make_unique<Engine>(EngineDef{.AssetsRoot = _dir.Path(), .DataDir = {}}, std::move(backend));
        InstallRender(*engine, RenderDef{.ShaderDir = _dir.Path() / "gl", .DetailScale = 2.0f});
        // The scene file has to exist before LoadSceneNow asks for it by name. It holds no
        // objects, so what gets drawn is just what is created below.
        _dir.Write("scenes/empty.json", R"({"objects": []})");
        EXPECT_TRUE(engine->LoadSceneNow("empty").Ok());
        GameObject* cam = engine->CreateObject("Camera");
        cam->GetTransform().SetPosition({0, 0, 10});
        cam->AddComponent<Camera>()->ClearColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
        for (const char* name : {"Shown", "Hidden"}) {
            GameObject* box = engine->CreateObject(name);
            // Both boxes stand at the same point, so position cannot tell them apart: the count of
            // Added and the object's name show that the inactive one was left out.
            box->GetTransform().SetPosition({1, 2, 3});
            box->AddComponent<MeshRenderer>()->Mesh = MakeBox();
        }
        engine->Find("Hidden")->SetActive(false);
        return engine;
    }
    TempDir _dir;
};

TEST_F(RenderDeviceTest, TheFrameIsDrawnThroughTheBackendsDevice) {
    RecordingDevice device;
    auto engine = MakeEngine(&device);
    engine->GetSystem<RenderSystem>()->SetFrameCapture([](double) { return true; }, {}, 200);
    engine->Frame();
    EXPECT_EQ(&engine->GetSystem<RenderSystem>()->Device(), &device);
    EXPECT_EQ(device.Setup.ShaderDir, _dir.Path() / "gl");
    EXPECT_EQ(device.Setup.DetailScale, 2.0f);
    EXPECT_EQ(device.Frames, 1);
    EXPECT_EQ(device.FrameSize, engine->ScreenSize());
    EXPECT_EQ(device.Clear, Color(0.25f, 0.5f, 0.75f, 1.0f));
    // Column 3 of a view matrix is its translation. An unturned camera at (0, 0, 10) moves the
    // world by the opposite amount, hence (0, 0, -10).
    EXPECT_EQ(Vec3(device.View.View[3]), Vec3(0, 0, -10)) << "the view is the camera's";
    ASSERT_EQ(device.Added.size(), 1u) << "the active renderer only";
    EXPECT_EQ(device.Added[0].Renderer->GetGameObject()->Name, "Shown");
    EXPECT_EQ(Vec3(device.Added[0].Model[3]), Vec3(1, 2, 3));
    EXPECT_EQ(device.Draws, 1);
    EXPECT_TRUE(device.Capturing);
    EXPECT_EQ(device.CaptureWidth, 200);
    // The engine goes first, while the device is still alive, so the device can record that its
    // capture was taken away.
    engine.reset();
    EXPECT_FALSE(device.Capturing) << "the capture's owners are gone with the engine";
}

TEST_F(RenderDeviceTest, AScaledSceneIsDrawnIntoTheDevicesTargetAndScaledUpBeforeTheOverlay) {
    struct Case {
        const char* Name;
        float Scale;
        bool DeviceTakesScenes;
        bool Scaled; // drawn into the device's scene target
    };
    const Case cases[] = {
        {"full size draws straight into the framebuffer", 1.0f, true, false},
        {"half size", 0.5f, true, true},
        {"a device without a scene target draws at full size", 0.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingDevice device;
        device.TakesScenes = c.DeviceTakesScenes;
        auto engine = MakeEngine(&device);
        RenderSystem& render = *engine->GetSystem<RenderSystem>();
        render.PinRenderScale(c.Scale);
        engine->Frame();
        const IVec2 full = engine->ScreenSize();
        // The expected size is rounded per axis: a 320 by 480 screen at 0.5 would give 160 by 240.
        // When the device refuses the scene, the full size is expected although the pinned scale
        // is 0.5.
        const IVec2 scene = c.Scaled ? IVec2(glm::round(Vec2(full) * c.Scale)) : full;
        EXPECT_EQ(render.SceneSize(), scene);
        EXPECT_EQ(device.View.ViewportHeight, full.y) << "detail follows the size on the screen";
        EXPECT_EQ(device.Scenes, c.Scaled ? 1 : 0);
        EXPECT_EQ(device.Frames, c.Scaled ? 0 : 1) << "the framebuffer is cleared only when drawn into";
        if (c.Scaled) {
            EXPECT_EQ(device.SceneSize, scene);
        }
        EXPECT_EQ(device.Clear, Color(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(device.Resolves, 0) << "world-space UI may still draw into the scene";
        // The second call is deliberate: the first one scales the scene up, and neither the second
        // nor FinishFrame may do it again, so Resolves has to stop at 1.
        render.BeginOverlay();
        render.BeginOverlay();
        render.FinishFrame(*engine);
        EXPECT_EQ(device.Resolves, c.Scaled ? 1 : 0) << "scaled up once, onto the whole framebuffer";
        if (c.Scaled) {
            EXPECT_EQ(device.ResolvedOnto, full);
        }
    }
}

TEST_F(RenderDeviceTest, AFrameWithoutUiHasItsScaledSceneScaledUpBeforeItIsPresented) {
    RecordingDevice device;
    auto engine = MakeEngine(&device);
    RenderSystem& render = *engine->GetSystem<RenderSystem>();
    render.PinRenderScale(0.5f);
    engine->Frame();
    // No BeginOverlay comes before this, so FinishFrame itself has to do the scaling up that the
    // first overlay would otherwise have done.
    render.FinishFrame(*engine);
    EXPECT_EQ(device.Resolves, 1);
    EXPECT_EQ(device.ResolvedOnto, engine->ScreenSize());
}

TEST_F(RenderDeviceTest, HeadlessDrawsThroughTheNullDevice) {
    auto engine = MakeEngine(nullptr);
    engine->Frame();
    RenderSystem& render = *engine->GetSystem<RenderSystem>();
    EXPECT_EQ(render.Device().Api(), GraphicsApi::None);
    EXPECT_EQ(render.Stats().DrawCalls, 0);
    EXPECT_NE(render.MainCamera(), nullptr) << "the scene side runs as with a window";
    bool called = false;
    // The callback writes to a local by reference and is expected to run inside this call. The
    // ASSERT in it leaves only the lambda, so the check of called below still runs.
    render.RequestScreenshot(_dir.Path() / "shot.png", [&](Result<void> r) {
        called = true;
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, ErrorCode::Unavailable);
    });
    EXPECT_TRUE(called) << "refused at once: a headless frame is never finished";
    EXPECT_FALSE(render.CompileShader("x", "", "").Ok());
    render.PinRenderScale(0.5f);
    engine->Frame();
    EXPECT_EQ(render.SceneSize(), engine->ScreenSize()) << "nothing is drawn, so nothing is scaled";
}

} // namespace
} // namespace bw::testing
