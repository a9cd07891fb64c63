// RenderDevice: the GPU side of a frame, which the RenderSystem and the UI draw
// through. A window backend brings the GL device (GlRenderDevice, made with its
// context and gone before it; Backend::GetRenderDevice). A run without a window
// draws through the NullRenderDevice, which takes every call and draws nothing,
// so the systems above run the same steps with or without a window. The device
// answers the few questions that depend on it (does this view draw at all, can
// the framebuffer be read back) and words its own errors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/render/Renderer3D.h"

namespace bw {

class Asset;
class MeshRenderer;
class RenderTarget;
class ShaderProgram;
struct RenderStats;
struct ViewDef;

// The graphics API behind a device: what drawing code of its own (the UI's
// buffers, GL texture names) must speak to it.
enum class GraphicsApi : uint8_t {
    None,   // the null device: nothing is drawn
    OpenGl, // OpenGL 3.3 core, or in the browser WebGL 2 (Gl.h)
};

struct RenderDeviceSetup {
    std::filesystem::path ShaderDir; // GLSL files
    float DetailScale = 0;           // RenderDef::DetailScale (0: by renderer)
};

class RenderDevice {
public:
    using CaptureWants = std::function<bool(double realTime)>;
    using CaptureSubmit =
        std::function<void(std::vector<uint8_t> rgba, int width, int height, bool bottomUp, double realTime)>;
    using CaptureBuffer = std::function<std::vector<uint8_t>()>;

    virtual ~RenderDevice() = default;

    virtual GraphicsApi Api() const = 0;
    // Readies the device to draw with setup; cheap when nothing changed (every frame).
    virtual void Prepare(const RenderDeviceSetup& setup) = 0;
    // While a scene loads: uploads a mesh or texture, or builds a material's shader.
    virtual void Preload(Asset& asset) = 0;
    // Whether writes to the default framebuffer are encoded as sRGB; when false
    // shaders encode their output themselves.
    virtual bool SrgbFramebuffer() const = 0;

    // Starts the frame: the default framebuffer of size pixels cleared to clear (sRGB).
    virtual void BeginFrame(IVec2 size, Color clear) = 0;
    // Starts the frame's scene in the device's own offscreen target of size pixels
    // (the scene drawn at a share of the screen's pixels), cleared to clear (sRGB),
    // and leaves it bound; false when the device has none (then draw into the
    // default framebuffer after BeginFrame).
    virtual bool BeginScene(IVec2 size, Color clear) = 0;
    // Scales the scene target up onto the default framebuffer of framebuffer pixels
    // (filtered) and binds that again.
    virtual void ResolveScene(IVec2 framebuffer) = 0;
    // Binds the scene target again, with the UI's 2D state, for drawing that must
    // meet the scene's depth (world-space UI) before ResolveScene.
    virtual void BeginSceneOverlay() = 0;
    // Starts a view's draw list into the bound framebuffer; false when the device
    // draws nothing, so the caller can skip gathering the list.
    virtual bool BeginView(const ViewSetup& view, const ViewLighting& lighting) = 0;
    // Adds a renderer at world placement model to the view's list.
    virtual void Add(const MeshRenderer& renderer, const Mat4& model, int layer) = 0;
    // Draws the view's list (the background behind it, if any); adds to stats.
    virtual void DrawView(RenderStats& stats, const Renderer3D::Background* background) = 0;

    // Binds target for an offscreen view and clears it as view asks; false when
    // nothing is drawn (the target cannot be bound, or the null device).
    virtual bool BeginTarget(RenderTarget& target, const ViewDef& view) = 0;
    // After an offscreen view: binds the default framebuffer (framebuffer pixels) again.
    virtual void EndTarget(IVec2 framebuffer) = 0;
    // Binds the default framebuffer (size pixels) with the UI's 2D state.
    virtual void BeginOverlay(IVec2 size) = 0;
    // A program from GLSL 3.30 sources (attribute locations: ShaderProgram.h).
    virtual Result<std::shared_ptr<ShaderProgram>>
    CompileShader(const std::string& name, const std::string& vertexSource, const std::string& fragmentSource) = 0;

    // Whether the frame can be read back for a screenshot to file (the error names it).
    virtual Result<void> CanReadFramebuffer(const std::filesystem::path& file) const = 0;
    // The default framebuffer's size pixels as RGBA, rows bottom-up.
    virtual Result<std::vector<uint8_t>> ReadFramebuffer(IVec2 size, const std::filesystem::path& file) = 0;

    // GIF capture (RenderSystem::SetFrameCapture); empty functions stop it.
    virtual void SetFrameCapture(CaptureWants wants, CaptureSubmit submit, int width, CaptureBuffer buffer) = 0;
    // After a complete frame of size pixels: capture reads it back (realTime: the real-time clock, s).
    virtual void AfterFrame(IVec2 size, double realTime) = 0;
    // Frames captured so far and the game thread's time for it (s).
    virtual int CapturedFrames() const = 0;
    virtual double CaptureSeconds() const = 0;
};

} // namespace bw
