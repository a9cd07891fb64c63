// NullRenderDevice: the device of runs without a window (headless tests, bots,
// benchmarks, the server's replays). Every call is taken and nothing is drawn:
// views report that they draw nothing, so no draw list is gathered, shaders do
// not compile and the framebuffer cannot be read, each with an error that says so.
#pragma once

#include "platform/render/RenderDevice.h"

namespace bw {

class NullRenderDevice final : public RenderDevice {
public:
    GraphicsApi Api() const override { return GraphicsApi::None; }
    void Prepare(const RenderDeviceSetup&) override {}
    void Preload(Asset&) override {}
    bool SrgbFramebuffer() const override { return true; }

    void BeginFrame(IVec2, Color) override {}
    bool BeginScene(IVec2, Color) override { return false; }
    void ResolveScene(IVec2) override {}
    void BeginSceneOverlay() override {}
    bool BeginView(const ViewSetup&, const ViewLighting&) override { return false; }
    void Add(const MeshRenderer&, const Mat4&, int) override {}
    void DrawView(RenderStats&, const Renderer3D::Background*) override {}

    bool BeginTarget(RenderTarget&, const ViewDef&) override { return false; }
    void EndTarget(IVec2) override {}
    void BeginOverlay(IVec2) override {}
    Result<std::shared_ptr<ShaderProgram>> CompileShader(const std::string& name, const std::string&,
                                                         const std::string&) override;

    Result<void> CanReadFramebuffer(const std::filesystem::path& file) const override;
    Result<std::vector<uint8_t>> ReadFramebuffer(IVec2, const std::filesystem::path& file) override;

    void SetFrameCapture(CaptureWants, CaptureSubmit, int, CaptureBuffer) override {}
    void AfterFrame(IVec2, double) override {}
    int CapturedFrames() const override { return 0; }
    double CaptureSeconds() const override { return 0.0; }
};

} // namespace bw
