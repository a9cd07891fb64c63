// GlRenderDevice: the RenderDevice over a live OpenGL 3.3 core (or WebGL 2)
// context. The window backend makes it once its context is current and drops
// it before destroying the context, so every GPU object it holds (the shader
// library, the 3D draw list's buffers, frame capture) is freed in the context
// that made it. It also keeps the scene's offscreen target, for a scene drawn
// at a share of the screen's pixels and scaled up (RenderScaleGovernor.h). It finds out once whether the window encodes
// sRGB and, unless told, chooses mesh detail by renderer (less on software rasterisers).
#pragma once

#include <memory>

#include "platform/render/RenderDevice.h"

namespace bw {

class FrameCapture;
class ShaderLibrary;

class GlRenderDevice final : public RenderDevice {
public:
    // Needs the context current (GlContext::Live).
    GlRenderDevice();
    ~GlRenderDevice() override;
    GlRenderDevice(const GlRenderDevice&) = delete;
    GlRenderDevice& operator=(const GlRenderDevice&) = delete;

    GraphicsApi Api() const override { return GraphicsApi::OpenGl; }
    void Prepare(const RenderDeviceSetup& setup) override;
    void Preload(Asset& asset) override;
    bool SrgbFramebuffer() const override { return _srgbFramebuffer; }

    void BeginFrame(IVec2 size, Color clear) override;
    bool BeginScene(IVec2 size, Color clear) override;
    void ResolveScene(IVec2 framebuffer) override;
    void BeginSceneOverlay() override;
    bool BeginView(const ViewSetup& view, const ViewLighting& lighting) override;
    void Add(const MeshRenderer& renderer, const Mat4& model, int layer) override;
    void DrawView(RenderStats& stats, const Renderer3D::Background* background) override;

    bool BeginTarget(RenderTarget& target, const ViewDef& view) override;
    void EndTarget(IVec2 framebuffer) override;
    void BeginOverlay(IVec2 size) override;
    Result<std::shared_ptr<ShaderProgram>> CompileShader(const std::string& name, const std::string& vertexSource,
                                                         const std::string& fragmentSource) override;

    Result<void> CanReadFramebuffer(const std::filesystem::path& file) const override;
    Result<std::vector<uint8_t>> ReadFramebuffer(IVec2 size, const std::filesystem::path& file) override;

    void SetFrameCapture(CaptureWants wants, CaptureSubmit submit, int width, CaptureBuffer buffer) override;
    void AfterFrame(IVec2 size, double realTime) override;
    int CapturedFrames() const override;
    double CaptureSeconds() const override;

private:
    // Binds a framebuffer (0: the window's), sets the state a frame starts from and clears it.
    void ClearTarget(unsigned fbo, IVec2 size, Color clear);

    RenderDeviceSetup _setup;
    bool _prepared = false;
    bool _srgbFramebuffer = true;
    float _rendererDetail = 1.0f; // detail by renderer (RenderDeviceSetup::DetailScale 0)
    std::unique_ptr<ShaderLibrary> _shaders;
    std::unique_ptr<Renderer3D> _renderer;
    std::unique_ptr<FrameCapture> _capture;
    // The scene's offscreen target (BeginScene): colour and depth renderbuffers.
    struct SceneTarget {
        unsigned Fbo = 0, Color = 0, Depth = 0;
        IVec2 Size{0, 0};
        bool Failed = false; // the driver refused it: scenes are drawn at full size
    } _scene;

    bool EnsureSceneTarget(IVec2 size);
    void FreeSceneTarget();

    void DetectSrgbFramebuffer();
};

} // namespace bw
