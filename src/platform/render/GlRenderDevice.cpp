/*
 * Draws frames by setting the GL state each pass relies on, since earlier passes leave blending,
 * depth writes and framebuffer bindings changed. A frame starts either in the window with
 * BeginFrame or, at another size, in an offscreen target with BeginScene, which ResolveScene later
 * stretches onto the window. Views go through BeginView, Add and DrawView into whichever
 * framebuffer is bound, so the order of calls decides where they land. Whether the window encodes
 * sRGB is measured once at construction, and that answer steers clear colours, the offscreen
 * format and the shader variant. Prepare has to run before anything 3D, because it builds the
 * shader library and the renderer.
 */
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
#ifdef BW_GLES
#include <emscripten/html5_webgl.h>
#endif

namespace bw {

namespace {

// Mesh detail by renderer: software rasterisers (Mesa's llvmpipe, the browsers'
// SwiftShader) run their vertex and set-up stages on the CPU, so they get the least.
float DetailOfRenderer() {
    // glGetString may return null, and building a std::string from null is undefined, so null
    // becomes an empty name.
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
#ifdef BW_GLES
    // A page's WebGL calls itself "WebKit WebGL"; the browser names the renderer underneath.
    constexpr GLenum UnmaskedRenderer = 0x9246; // UNMASKED_RENDERER_WEBGL
    // WebGL accepts the unmasked name's enum only once this extension is enabled on the context.
    emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "WEBGL_debug_renderer_info");
    if (const char* unmasked = reinterpret_cast<const char*>(glGetString(UnmaskedRenderer))) renderer = unmasked;
    // Reading the error clears it, so a later error check does not blame its own calls for this
    // query.
    glGetError(); // a browser that hides it reports INVALID_ENUM
#endif
    // Matched as substrings because drivers surround the name with versions and CPU details; an
    // empty name matches none and counts as hardware.
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos || renderer.find("SWR") != std::string::npos ||
                          renderer.find("SwiftShader") != std::string::npos;
    Log::Info("render: " + (renderer.empty() ? std::string("an unnamed renderer") : renderer) +
              (software ? ", a software rasteriser: meshes at their least detail" : ""));
    return software ? 1.0f : 4.0f;
}

} // namespace

// Both probes call GL, so the context has to be current already. The detail found here is kept for
// Prepare, which uses it when the setup gives no scale of its own.
GlRenderDevice::GlRenderDevice() : _capture(std::make_unique<FrameCapture>()) {
    DetectSrgbFramebuffer();
    _rendererDetail = DetailOfRenderer();
}

// The renderer was built on a reference to the shader library, so it has to go before the library
// does.
GlRenderDevice::~GlRenderDevice() {
    FreeSceneTarget();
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
    // SrgbToLinear(0.5) is about 0.214. Stored unencoded that is 0.214 x 255, about 55; encoded it
    // returns to 0.5, which is 128.
    glClearColor(SrgbToLinear(0.5f), SrgbToLinear(0.5f), SrgbToLinear(0.5f), 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // 100 lies well between the two possible readings, so rounding or dithering cannot tip the
    // result. Under ES nothing encodes the window's writes, so the reading is the low one.
    _srgbFramebuffer = px[0] > 100;
    if (!_srgbFramebuffer) Log::Info("render: the window has no sRGB framebuffer; shaders encode sRGB themselves");
}

// Repeating the same setup costs nothing. A change of detail scale alone keeps the compiled
// shaders, while a new shader folder rebuilds both the library and the renderer.
void GlRenderDevice::Prepare(const RenderDeviceSetup& setup) {
    if (_prepared && setup.ShaderDir == _setup.ShaderDir && setup.DetailScale == _setup.DetailScale) return;
    if (!_prepared || setup.ShaderDir != _setup.ShaderDir) {
        // Dropped before _shaders is replaced, because the old renderer still refers to the
        // library that the next assignment destroys.
        _renderer.reset();
        _shaders = std::make_unique<ShaderLibrary>(setup.ShaderDir);
        _renderer = std::make_unique<Renderer3D>(*_shaders);
    }
    _setup = setup;
    _prepared = true;
    // A scale of zero or below means the caller leaves the choice to the detail found from the
    // renderer's name.
    _renderer->SetDetailScale(setup.DetailScale > 0 ? setup.DetailScale : _rendererDetail);
}

// Does nothing for assets other than materials, or before Prepare has made the library. The flag
// passed to the library asks for shaders that encode sRGB themselves when the window does not.
void GlRenderDevice::Preload(Asset& asset) {
    // Meshes and textures are not warmed: a mesh reads its file again and is copied to the
    // GPU at its first draw (a few milliseconds for the largest), a texture decoded and uploaded
    // when first shown, in the colour space its material samples it in; so the targets,
    // wheels and pieces never shown hold nothing until then. The shaders, slow to build,
    // are made here.
    if (auto* material = dynamic_cast<Material*>(&asset); material && _shaders)
        _shaders->Get(material->Shader(), !_srgbFramebuffer);
}

void GlRenderDevice::BeginFrame(IVec2 framebuffer, Color clear) {
    _capture->BeforeFrame();
    // A minimised window can report a size of 0 x 0; the clamp keeps the viewport at one pixel or
    // more.
    ClearTarget(0, glm::max(framebuffer, IVec2(1)), clear);
}

// glClear obeys the scissor box and the colour and depth masks. BeginOverlay leaves depth writes
// off, so without the resets here the next frame would keep the last frame's depth.
void GlRenderDevice::ClearTarget(unsigned fbo, IVec2 size, Color clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    SetSrgbWrites(_srgbFramebuffer);
    // With sRGB writes on, GL encodes the clear colour too, so it is given in linear form;
    // otherwise the sRGB value is stored as it is.
    const Color c = _srgbFramebuffer ? SrgbToLinear(clear) : clear;
    glClearColor(c.r, c.g, c.b, 1);
    SetClearDepth(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Zeroing the names makes a second call harmless and tells the other scene methods that there is
// no target. Failed is left alone, so a refusal outlasts the freeing.
void GlRenderDevice::FreeSceneTarget() {
    if (_scene.Fbo) glDeleteFramebuffers(1, &_scene.Fbo);
    if (_scene.Color) glDeleteRenderbuffers(1, &_scene.Color);
    if (_scene.Depth) glDeleteRenderbuffers(1, &_scene.Depth);
    _scene.Fbo = _scene.Color = _scene.Depth = 0;
    _scene.Size = {0, 0};
}

// Keeps the target while the size stays the same and rebuilds it on any change. One refusal is
// final for this device: later calls return false at once, without retrying or logging again.
bool GlRenderDevice::EnsureSceneTarget(IVec2 size) {
    if (_scene.Failed) return false;
    if (_scene.Fbo && _scene.Size == size) return true;
    FreeSceneTarget();
    glGenRenderbuffers(1, &_scene.Color);
    glBindRenderbuffer(GL_RENDERBUFFER, _scene.Color);
    // Stored as the window stores it, so shaders write it exactly as they would the window.
    glRenderbufferStorage(GL_RENDERBUFFER, _srgbFramebuffer ? GL_SRGB8_ALPHA8 : GL_RGBA8, size.x, size.y);
    glGenRenderbuffers(1, &_scene.Depth);
    glBindRenderbuffer(GL_RENDERBUFFER, _scene.Depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &_scene.Fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _scene.Fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _scene.Color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _scene.Depth);
    // Checked while the new framebuffer is still bound, since the status is that of the current
    // binding.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("render: the scene's offscreen target of " + std::to_string(size.x) + " x " +
                     std::to_string(size.y) + " px is refused (status " + std::to_string(status) +
                     "); the scene is drawn at full size");
        FreeSceneTarget();
        _scene.Failed = true;
        return false;
    }
    _scene.Size = size;
    return true;
}

// On false nothing has been cleared, and the caller has to start the frame in the window instead.
// The capture is told only after the target is ready, because BeginFrame tells it as well and a
// fallback would otherwise count twice.
bool GlRenderDevice::BeginScene(IVec2 size, Color clear) {
    const IVec2 s = glm::max(size, IVec2(1));
    if (!_renderer || !EnsureSceneTarget(s)) return false;
    _capture->BeforeFrame();
    ClearTarget(_scene.Fbo, s, clear);
    return true;
}

// Copies colour only, so the window's depth buffer holds nothing of the scene afterwards. Linear
// filtering smooths the change of size, for example from 960 x 540 to 1920 x 1080.
void GlRenderDevice::ResolveScene(IVec2 framebuffer) {
    if (!_scene.Fbo) return;
    const IVec2 fb = glm::max(framebuffer, IVec2(1));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene.Fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit is clipped by the scissor box, so a leftover one would cut the picture.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    SetSrgbWrites(_srgbFramebuffer);
    glBlitFramebuffer(0, 0, _scene.Size.x, _scene.Size.y, 0, 0, fb.x, fb.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // GL_FRAMEBUFFER sets both the read and draw bindings, so later drawing and reading go to the
    // window again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.x, fb.y);
}

void GlRenderDevice::BeginSceneOverlay() {
    if (!_scene.Fbo) return;
    // BeginOverlay binds the window's framebuffer, so the scene's has to be bound after it. The
    // viewport it set stays, as that is not part of a framebuffer.
    BeginOverlay(_scene.Size);
    glBindFramebuffer(GL_FRAMEBUFFER, _scene.Fbo);
}

bool GlRenderDevice::BeginView(const ViewSetup& view, const ViewLighting& lighting) {
    if (!_renderer) return false;
    _renderer->Begin(view, lighting);
    return true;
}

// Uses _renderer unchecked, so call it only after BeginView has returned true.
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
    // Without Clear the target keeps its earlier contents, depth included. Unlike the window's
    // clear, this one keeps the colour's alpha, so a target can start out transparent.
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
    // BeginTarget turned encoding on; a window that does encode wants it left on.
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
    // Alpha has its own factors so that coverage adds up: 0.5 drawn over an opaque 1 gives 0.5 + 1
    // x 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    SetSrgbWrites(_srgbFramebuffer);
}

Result<std::shared_ptr<ShaderProgram>> GlRenderDevice::CompileShader(const std::string& name,
                                                                     const std::string& vertexSource,
                                                                     const std::string& fragmentSource) {
    return CompileProgram(name, vertexSource, fragmentSource);
}

// Reading back needs no preparation in GL, so the answer is the same for every file.
Result<void> GlRenderDevice::CanReadFramebuffer(const std::filesystem::path&) const { return {}; }

// Returns four bytes a pixel with the bottom row first, as GL orders them. The size is used as
// given, without the clamp applied elsewhere, so it must not be negative.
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
