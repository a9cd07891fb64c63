// RenderSystem: draws the frame at step 9 (OnRender) and steps animators at
// step 6 (OnAnimate). It renders what is active in every loaded scene from the
// highest-priority active Camera, lit by the first active Light, into the
// window's default framebuffer; renderers that share a mesh and a material are
// drawn instanced. It draws through the backend's RenderDevice (RenderDevice.h),
// or without one (headless) through the NullRenderDevice, which draws nothing;
// animators run either way.
//
// Below a render scale of 1 the scene is drawn into an offscreen target of
// that share of the framebuffer's pixels and scaled up onto it just before the
// UI draws over it, at full resolution.
//
// For the UI, which draws in its own OnRender after this one (systems run in
// the order they are added; add the RenderSystem first):
//   Device()                   the device this frame draws through
//   FramebufferSize()          the default framebuffer in pixels
//   BeginWorldOverlay()        binds the scene's own target (its depth) with 2D state,
//                              for world-space UI, before any BeginOverlay
//   BeginOverlay()             binds the framebuffer with 2D state for drawing over the
//                              3D frame (the scene scaled up onto it first, if drawn smaller)
//   RenderView(view, target)   one subtree (or layers) from a given camera into a
//                              RenderTarget with a transparent clear
//   CompileShader(...)         programs from GLSL sources
// After every system has drawn, the backend calls FinishFrame just before it
// presents: GIF frame capture and screenshots read the complete frame there.
// Components (MeshRenderer, Camera, Light, Animator) enlist themselves here
// when created; nothing else keeps them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Result.h"
#include "platform/core/System.h"
#include "platform/render/NullRenderDevice.h"
#include "platform/render/RenderScaleGovernor.h"
#include "platform/render/ViewDef.h"

namespace bw {

class Animator;
class GameObject;
class Camera;
class DrawOffset;
class Light;
class MeshRenderer;
class RenderTarget;
class ShaderProgram;

struct RenderDef {
    std::filesystem::path ShaderDir; // GLSL files; empty = <assets root>/shaders
    // Multiplies the on-screen size by which mesh detail is chosen (> 1: more
    // detail). 0 = by renderer: 1 on software rasterisers (Mesa's llvmpipe),
    // whose vertex and set-up stages run on one thread, 4 on GPUs.
    float DetailScale = 0;
    // The share of each side of the screen's pixels the scene is drawn at, pinned
    // (0.25..1; RenderScaleGovernor.h); 0 lets frame times choose it.
    float RenderScale = 1.0f;
};

// Counts of the last frame's main pass.
struct RenderStats {
    int DrawCalls = 0; // instanced draws issued
    int Instances = 0; // mesh instances drawn
    int Culled = 0;    // renderers outside the view
    size_t Triangles = 0;
};

class RenderSystem : public System {
public:
    using CaptureWants = std::function<bool(double realTime)>;
    using CaptureSubmit =
        std::function<void(std::vector<uint8_t> rgba, int width, int height, bool bottomUp, double realTime)>;
    using CaptureBuffer = std::function<std::vector<uint8_t>()>;

    // Draws through engine's backend's device, or the null device when it brings none.
    explicit RenderSystem(Engine& engine, RenderDef def = {});
    ~RenderSystem() override;

    void OnAnimate(Engine& engine, float dt) override;
    void OnRender(Engine& engine) override;
    // While a scene loads: uploads a mesh or texture and builds a material's
    // shader now, a few per frame, instead of in the scene's first frame.
    void OnAssetPreloaded(Engine& engine, Asset& asset) override;

    // The device frames draw through: the backend's, or the null device.
    RenderDevice& Device() const { return *_device; }
    // Size of the default framebuffer (the window's drawable) in pixels.
    IVec2 FramebufferSize() const { return _framebufferSize; }
    // The size the scene is drawn at this frame: FramebufferSize() x RenderScale().
    IVec2 SceneSize() const { return _sceneSize; }
    // The share of each side's pixels the scene is drawn at now (RenderScaleGovernor.h).
    float RenderScale() const { return _scale.Scale(); }
    // Pins the render scale (clamped to 0.25..1), or with 0 lets frame times choose it.
    void PinRenderScale(float scale) { _scale.Pin(scale); }
    bool RenderScalePinned() const { return _scale.Pinned(); }
    // The camera that rendered (or will render) the frame, null when none is active.
    Camera* MainCamera() const;

    // Binds the default framebuffer over the whole drawable with 2D state:
    // no depth test, no culling, straight alpha blending, GL_FRAMEBUFFER_SRGB on
    // (shaders output linear colour). For UI drawing after the 3D pass.
    void BeginOverlay();
    // Binds the target the scene was drawn into, with its depth, and the same 2D state
    // (the framebuffer itself when the scene is drawn at full size). For world-space UI,
    // before BeginOverlay.
    void BeginWorldOverlay();
    // Whether GL encodes writes to the default framebuffer as sRGB; when false
    // (a window without an sRGB visual) shaders must encode their output themselves.
    bool SrgbFramebuffer() const;
    // Draws one view into target (transparent clear by default), then rebinds the
    // default framebuffer. Call during OnRender; the null device draws nothing.
    void RenderView(const ViewDef& view, RenderTarget& target);
    // A program from GLSL 3.30 sources (attribute locations: ShaderProgram.h);
    // fails with Unavailable on the null device, or with ParseError and the GLSL log.
    Result<std::shared_ptr<ShaderProgram>> CompileShader(const std::string& name, const std::string& vertexSource,
                                                         const std::string& fragmentSource);

    // GIF capture: after a frame is complete, when wants(realTime) is true, it is
    // scaled on the GPU to width pixels across (0: as it is; the height by aspect),
    // read back asynchronously and handed to submit two frames later (RGBA, rows
    // bottom-up), in a buffer from buffer() when given (one submit handed on, for
    // reuse). Empty functions stop capturing.
    void SetFrameCapture(CaptureWants wants, CaptureSubmit submit, int width = 0, CaptureBuffer buffer = {});
    // Writes the next complete frame as a PNG of the drawable size; done gets the result.
    void RequestScreenshot(std::filesystem::path file, std::function<void(Result<void>)> done = {});
    // Writes the default framebuffer as it is now (after drawing, before present) as a PNG.
    Result<void> SaveScreenshot(const std::filesystem::path& file);
    // Backend, just before presenting: frame capture and screenshot requests.
    void FinishFrame(Engine& engine);

    // Counts of the last frame's main pass.
    const RenderStats& Stats() const { return _stats; }
    // GIF capture so far: frames read back and the game thread's time for it (s).
    int CapturedFrames() const;
    double CaptureSeconds() const;

    // Components enlist while created
    void Enlist(MeshRenderer* r);
    void Delist(MeshRenderer* r);
    void Enlist(Camera* c);
    void Delist(Camera* c);
    void Enlist(Light* l);
    void Delist(Light* l);
    void Enlist(Animator* a);
    void Delist(Animator* a);
    void Enlist(DrawOffset* d);
    void Delist(DrawOffset* d);
    const std::vector<Ref<MeshRenderer>>& Renderers() const { return _renderers; }

    // How far object is drawn from its real placement: the sum of the active
    // DrawOffsets whose target is object or one of its ancestors (world units).
    Vec3 DrawOffsetOf(const GameObject& object) const;

private:
    RenderDef _def;
    IVec2 _framebufferSize{0, 0};
    RenderStats _stats;
    RenderScaleGovernor _scale;
    IVec2 _sceneSize{0, 0};
    bool _sceneToResolve = false; // the scene lies in the device's target, not yet on the framebuffer
    std::vector<Ref<MeshRenderer>> _renderers;
    std::vector<Ref<Camera>> _cameras;
    std::vector<Ref<Light>> _lights;
    std::vector<Ref<Animator>> _animators;
    std::vector<Ref<DrawOffset>> _offsets;
    struct Shift {
        const GameObject* Target = nullptr;
        Vec3 By{0.0f};
    };
    std::vector<Shift> _shifts; // this frame's non-zero offsets
    Ref<Camera> _mainCamera;
    bool _scanned = false;
    NullRenderDevice _null;
    RenderDevice* _device = &_null; // the backend's (it outlives the system) or _null
    RenderDeviceSetup _setup;       // made at the first frame (the shader folder lies under the assets)
    struct ScreenshotRequest {
        std::filesystem::path File;
        std::function<void(Result<void>)> Done;
    };
    std::vector<ScreenshotRequest> _screenshots;

    // The device, readied for this frame.
    RenderDevice& Prepare(Engine& engine);
    void ScanExisting(Engine& engine);
    void ResolveScene();
    void PickCamera();
    ViewLighting Lighting() const;
    void AddSubtree(GameObject& object);
    void CollectShifts();
    Mat4 DrawMatrix(const GameObject& object) const;
};

} // namespace bw
