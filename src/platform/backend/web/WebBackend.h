// WebBackend: the browser. Owns an SDL2 window on the page's canvas with a
// WebGL 2 (OpenGL ES 3.0) context, turns SDL's touch, mouse and key events into
// the engine's input (SdlInput: real multi-touch, no mouse copies of touches),
// sizes the canvas to the device's pixels (CSS size x devicePixelRatio) and
// follows the page as it resizes, measures frame time with the page's clock, and
// reports the tab as unfocused while it is hidden so the game pauses. The page
// drives frames through requestAnimationFrame (emscripten_set_main_loop);
// FrameDue keeps the game's target frame rate within the display's.
// Depends on SDL2 (Emscripten), the GL context notice of bw_render and bw_core.
#pragma once

#include <memory>
#include <string>

#include "platform/backend/sdl/SdlAudioDevice.h"
#include "platform/backend/sdl/SdlInput.h"
#include "platform/core/Result.h"
#include "platform/core/System.h"
#include "platform/render/GlRenderDevice.h"

struct SDL_Window;
union SDL_Event;

namespace bw {

struct WebBackendDef {
    std::string Title = "Bladewheel";
    std::string Canvas = "#canvas"; // CSS selector of the page's canvas (SDL draws on "#canvas")
};

class WebBackend : public Backend {
public:
    // Opens the window on the canvas and its WebGL 2 context; Unavailable when the
    // browser has no WebGL 2 (the message says so, for the page to show).
    static Result<std::unique_ptr<WebBackend>> Create(const WebBackendDef& def = {});
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    void PollEvents(Engine& engine) override;
    double FrameDelta() override;
    IVec2 ScreenSize() const override { return _drawable; }
    void Present(Engine& engine) override;
    bool HasWindow() const override { return true; }
    // SDL's audio output; opened when the AudioSystem starts it.
    AudioDevice* GetAudioDevice() override { return &_audio; }
    // The GL device over the window's context.
    RenderDevice* GetRenderDevice() override { return _gpu.get(); }
    bool Focused() const override { return !_hidden && !_held; }
    // Held: the page shows something over the game (a replay being watched), which
    // pauses it as a hidden tab does until it is let go.
    void SetHeld(bool held) { _held = held; }
    // The page's prefers-reduced-motion media query.
    bool PrefersReducedMotion() const override;

    // Whether enough time has passed since the last frame for the target rate
    // (frames per second; <= 0 runs every display frame). nowMs: the page clock.
    bool FrameDue(int targetFrameRate, double nowMs);
    // Canvas size in CSS pixels.
    IVec2 CssSize() const { return _css; }

private:
    explicit WebBackend(WebBackendDef def) : _def(std::move(def)) {}
    void FollowPageSize();
    void HandleEvent(const SDL_Event& event, Engine& engine);

    WebBackendDef _def;
    SDL_Window* _sdlWindow = nullptr;
    void* _context = nullptr; // SDL_GLContext
    IVec2 _drawable{1, 1};
    IVec2 _css{1, 1};
    double _ratio = 1.0;
    bool _hidden = false;
    bool _held = false;
    bool _initialised = false;
    double _lastMs = 0;      // page clock at the last FrameDelta
    double _lastFrameMs = 0; // page clock at the last frame FrameDue let through
    SdlInput _input;
    SdlAudioDevice _audio;                // closed first thing in the destructor, while SDL still runs
    std::unique_ptr<GlRenderDevice> _gpu; // made with the context, dropped before it
};

} // namespace bw
