#include "platform/render/GlRenderDevice.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/FrameCapture.h"
#include "platform/render/Gl.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Texture.h"
#include "platform/render/ViewDef.h"

namespace bw {

namespace {

// Mesh detail by renderer: software rasterisers (Mesa's llvmpipe) run their
// vertex and set-up stages on one thread, so they get the least.
float DetailOfRenderer() {
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos || renderer.find("SWR") != std::string::npos;
    return software ? 1.0f : 4.0f;
}

} // namespace

GlRenderDevice::GlRenderDevice() : _capture(std::make_unique<FrameCapture>()) {
    DetectSrgbFramebuffer();
    _rendererDetail = DetailOfRenderer();
}

GlRenderDevice::~GlRenderDevice() {
    _capture.reset();
    _renderer.reset();
    _shaders.reset();
}

void GlRenderDevice::DetectSrgbFramebuffer() {
    // Clear with sRGB writes on to the linear value of sRGB 0.5 and read it back:
    // 128 means GL encodes (an sRGB visual), about 55 means it writes linear values.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SetSrgbWrites(true);
    glViewport(0, 0, 1, 1);
    glClearColor(SrgbToLinear(0.5f), SrgbToLinear(0.5f), SrgbToLinear(0.5f), 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    _srgbFramebuffer = px[0] > 100;
    if (!_srgbFramebuffer) Log::Info("render: the window has no sRGB framebuffer; shaders encode sRGB themselves");
}

void GlRenderDevice::Prepare(const RenderDeviceSetup& setup) {
    if (_prepared && setup.ShaderDir == _setup.ShaderDir && setup.DetailScale == _setup.DetailScale) return;
    if (!_prepared || setup.ShaderDir != _setup.ShaderDir) {
        _renderer.reset();
        _shaders = std::make_unique<ShaderLibrary>(setup.ShaderDir);
        _renderer = std::make_unique<Renderer3D>(*_shaders);
    }
    _setup = setup;
    _prepared = true;
    _renderer->SetDetailScale(setup.DetailScale > 0 ? setup.DetailScale : _rendererDetail);
}

void GlRenderDevice::Preload(Asset& asset) {
    // Meshes and textures are not warmed: a mesh is copied to the GPU at its first draw (a
    // copy, no work), a texture decoded and uploaded when first shown, in the colour space
    // its material samples it in; so the targets, wheels and pieces never shown cost
    // nothing there. The shaders, slow to build, are made here.
    if (auto* material = dynamic_cast<Material*>(&asset); material && _shaders)
        _shaders->Get(material->Shader(), !_srgbFramebuffer);
}

void GlRenderDevice::BeginFrame(IVec2 framebuffer, Color clear) {
    const IVec2 size = glm::max(framebuffer, IVec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    SetSrgbWrites(_srgbFramebuffer);
    const Color c = _srgbFramebuffer ? SrgbToLinear(clear) : clear;
    glClearColor(c.r, c.g, c.b, 1);
    SetClearDepth(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool GlRenderDevice::BeginView(const ViewSetup& view, const ViewLighting& lighting) {
    if (!_renderer) return false;
    _renderer->Begin(view, lighting);
    return true;
}

void GlRenderDevice::Add(const MeshRenderer& renderer, const Mat4& model, int layer) {
    _renderer->Add(renderer, model, layer);
}

void GlRenderDevice::DrawView(RenderStats& stats, const Renderer3D::Background* background) {
    if (_renderer) _renderer->Draw(stats, background);
}

bool GlRenderDevice::BeginTarget(RenderTarget& target, const ViewDef& view) {
    if (!_renderer || !target.Bind()) return false;
    SetSrgbWrites(true); // targets are sRGB textures
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (view.Clear) {
        Color c = SrgbToLinear(view.ClearColor);
        glClearColor(c.r, c.g, c.b, c.a);
        SetClearDepth(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    return true;
}

void GlRenderDevice::EndTarget(IVec2 framebuffer) {
    const IVec2 fb = glm::max(framebuffer, IVec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.x, fb.y);
    if (!_srgbFramebuffer) SetSrgbWrites(false);
}

void GlRenderDevice::BeginOverlay(IVec2 framebuffer) {
    const IVec2 size = glm::max(framebuffer, IVec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    SetSrgbWrites(_srgbFramebuffer);
}

Result<std::shared_ptr<ShaderProgram>> GlRenderDevice::CompileShader(const std::string& name,
                                                                     const std::string& vertexSource,
                                                                     const std::string& fragmentSource) {
    return CompileProgram(name, vertexSource, fragmentSource);
}

Result<void> GlRenderDevice::CanReadFramebuffer(const std::filesystem::path&) const { return {}; }

Result<std::vector<uint8_t>> GlRenderDevice::ReadFramebuffer(IVec2 size, const std::filesystem::path&) {
    std::vector<uint8_t> px(size_t(size.x) * size_t(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

void GlRenderDevice::SetFrameCapture(CaptureWants wants, CaptureSubmit submit, int width, CaptureBuffer buffer) {
    _capture->Set(std::move(wants), std::move(submit), width, std::move(buffer));
}

void GlRenderDevice::AfterFrame(IVec2 size, double realTime) { _capture->AfterFrame(size, realTime); }
int GlRenderDevice::CapturedFrames() const { return _capture->Captured(); }
double GlRenderDevice::CaptureSeconds() const { return _capture->Seconds(); }

} // namespace bw
