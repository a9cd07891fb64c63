#include "platform/backend/web/WebBackend.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Gl.h"
#include "platform/render/GlContext.h"
#include "platform/render/RenderSystem.h"

namespace bw {

namespace {

constexpr Uint32 Subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

} // namespace

Result<std::unique_ptr<WebBackend>> WebBackend::Create(const WebBackendDef& def) {
    // A touch is reported once, as a finger; SDL's mouse copy of it is dropped by SdlInput.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // Keys come from the whole page (SDL's default: the canvas never holds focus on a phone).
    if (SDL_InitSubSystem(Subsystems) != 0)
        return MakeError(ErrorCode::Unavailable, std::string("the page cannot start SDL: ") + SDL_GetError());
    std::unique_ptr<WebBackend> b(new WebBackend(def));
    b->_initialised = true;

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    b->FollowPageSize();
    b->_sdlWindow = SDL_CreateWindow(def.Title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, b->_css.x,
                                     b->_css.y, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->_sdlWindow) return MakeError(ErrorCode::Unavailable, std::string("no canvas: ") + SDL_GetError());
    b->_context = SDL_GL_CreateContext(b->_sdlWindow);
    if (!b->_context)
        return MakeError(ErrorCode::Unavailable, std::string("this browser has no WebGL 2: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(b->_sdlWindow, b->_context) != 0)
        return MakeError(ErrorCode::Unavailable, std::string("cannot use the WebGL 2 context: ") + SDL_GetError());
    GlContext::Created();
    b->_gpu = std::make_unique<GlRenderDevice>();
    SDL_StopTextInput();
    b->_css = {0, 0}; // the first PollEvents sizes the canvas to the device's pixels
    b->FollowPageSize();
    b->_lastMs = emscripten_get_now();
    Log::Info(std::string("canvas ") + std::to_string(b->_drawable.x) + " x " + std::to_string(b->_drawable.y) +
              " px, " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return b;
}

WebBackend::~WebBackend() {
    _audio.Stop();
    _gpu.reset();
    if (_context) {
        GlContext::Destroying();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_sdlWindow) SDL_DestroyWindow(_sdlWindow);
    if (_initialised) SDL_QuitSubSystem(Subsystems);
}

void WebBackend::FollowPageSize() {
    // The page lays the canvas out (CSS); its backing store follows at device pixels.
    double w = 0, h = 0;
    emscripten_get_element_css_size(_def.Canvas.c_str(), &w, &h);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 0.5, 4.0);
    const IVec2 css{std::max(int(std::lround(w)), 1), std::max(int(std::lround(h)), 1)};
    if (css == _css && ratio == _ratio) return;
    _css = css;
    _ratio = ratio;
    _drawable = {std::max(int(std::lround(w * ratio)), 1), std::max(int(std::lround(h * ratio)), 1)};
    if (_sdlWindow) {
        // SDL scales mouse positions by its window size: keep it at the CSS size. The page's
        // CSS sizes the canvas, so SDL leaves its style alone and sets only the backing store.
        SDL_SetWindowSize(_sdlWindow, _css.x, _css.y);
        emscripten_set_canvas_element_size(_def.Canvas.c_str(), _drawable.x, _drawable.y);
    }
}

void WebBackend::HandleEvent(const SDL_Event& e, Engine& engine) {
    if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) _input.Reset();
        return;
    }
    if (e.type == SDL_QUIT) return; // a page is closed by the browser, never by the game
    _input.Handle(e, engine.GetInput(), _drawable, _css);
}

void WebBackend::PollEvents(Engine& engine) {
    FollowPageSize();
    // clang-format off
    const bool hidden = EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0;
    // clang-format on
    if (hidden && !_hidden) _input.Reset();
    _hidden = hidden;
    if (const bool want = engine.GetInput().TextInputOn(); want != SDL_IsTextInputActive()) {
        if (want) SDL_StartTextInput();
        else SDL_StopTextInput();
        _input.SetTextInput(want);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, engine);
}

double WebBackend::FrameDelta() {
    const double now = emscripten_get_now();
    const double dt = std::max(now - _lastMs, 0.0) / 1000.0;
    _lastMs = now;
    return dt;
}

bool WebBackend::FrameDue(int targetFrameRate, double nowMs) {
    if (targetFrameRate <= 0) {
        _lastFrameMs = nowMs;
        return true;
    }
    // Half a display frame of slack, so a 60 Hz display runs a 30 cap at every second frame.
    const double period = 1000.0 / targetFrameRate;
    if (nowMs - _lastFrameMs + 8.0 < period) return false;
    _lastFrameMs = nowMs - _lastFrameMs > 2 * period ? nowMs : _lastFrameMs + period;
    return true;
}

void WebBackend::Present(Engine& engine) {
    if (auto* render = engine.GetSystem<RenderSystem>()) render->FinishFrame(engine);
    // The browser shows the canvas when the animation frame returns.
    SDL_GL_SwapWindow(_sdlWindow);
}

bool WebBackend::PrefersReducedMotion() const {
    // clang-format off
    return EM_ASM_INT({
        return (typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches) ? 1 : 0;
    }) != 0;
    // clang-format on
}

} // namespace bw
