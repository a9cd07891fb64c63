/*
 * Opens an SDL window with an OpenGL 3.3 core context and runs the game's frame loop against it.
 * Create does the whole setup in a fixed order: hints, subsystems, window and context, then the
 * render device; the destructor undoes it in reverse. In a frame, PollEvents passes SDL's events
 * on to the engine or to the input translator, Present finishes the picture and swaps, and
 * WaitForFrame holds the rate through the pacer. The window and drawable sizes are cached members,
 * refreshed on size events and fullscreen switches and handed along with input events.
 */
#include "platform/backend/sdl/SdlBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/GlContext.h"
#include "platform/render/RenderSystem.h"

namespace bw {

namespace {

constexpr Uint32 Subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// One list for the whole process. An entry is an open handle owned by the list: it is closed when
// its device is removed, or by the backend's destructor.
std::vector<SDL_GameController*>& Controllers() {
    static std::vector<SDL_GameController*> list;
    return list;
}

// SDL reads these attributes when it creates the window and the context, so they must be set
// before both. The reset first clears what an earlier try asked for.
void SetGlAttributes(bool srgb, int msaa) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, srgb ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaa > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa > 0 ? msaa : 0);
}

} // namespace

// Shrinks size to fit, keeping its proportions, and never enlarges it. For 1080 x 1920 on a usable
// 1920 x 1024 the room is 1904 x 960, the height gives the smaller scale, 0.5, and the result is
// 540 x 960. A size or room that is not positive returns size unchanged.
IVec2 FitInside(IVec2 size, IVec2 usable) {
    // Room for decorations the usable area does not count: a title bar and borders.
    const IVec2 room{usable.x - 16, usable.y - 64};
    if (size.x <= 0 || size.y <= 0 || room.x <= 0 || room.y <= 0) return size;
    const double scale = std::min({1.0, double(room.x) / double(size.x), double(room.y) / double(size.y)});
    if (scale >= 1.0) return size;
    return {std::max(1, int(double(size.x) * scale)), std::max(1, int(double(size.y) * scale))};
}

// The pacer gets the same counter and frequency that FrameDelta and WaitForFrame measure with, so
// its deadlines and their times share one time base.
SdlBackend::SdlBackend(const SdlBackendDef& def)
    : _def(def), _pacer([] { return uint64_t(SDL_GetPerformanceCounter()); }, uint64_t(SDL_GetPerformanceFrequency()),
                        [](uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }) {}

Result<std::unique_ptr<SdlBackend>> SdlBackend::Create(const SdlBackendDef& def) {
    // A touch is reported once, as a finger; SDL's mouse copy of it is dropped by SdlInput.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (!def.AppId.empty()) {
        // SDL reads the class from the environment when it makes the window; one the user set wins.
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", def.AppId.c_str(), 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", def.AppId.c_str(), 0);
        SDL_SetHint(SDL_HINT_APP_NAME, "Bladewheel");
    }
    if (SDL_InitSubSystem(Subsystems) != 0)
        return MakeError(ErrorCode::Unavailable, std::string("no display to open a window on: ") + SDL_GetError());
    // From here on an error return destroys b, and its destructor releases whatever has been set
    // up so far. The members not reached yet are still null, which the destructor checks for.
    std::unique_ptr<SdlBackend> b(new SdlBackend(def));
    b->_initialised = true;
    // Not fatal: without this subsystem the game still runs on keyboard, mouse and touch.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Info(std::string("game controllers unavailable: ") + SDL_GetError());

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= def.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (def.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int w = std::max(def.Width, 64), h = std::max(def.Height, 64);
    SDL_Rect usable{};
    // Only a windowed start is fitted, since desktop fullscreen takes the display's size anyway.
    // If the bounds of display 0 cannot be read, the requested size stands.
    if (def.FitDisplay && !def.Fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const IVec2 fitted = FitInside({w, h}, {usable.w, usable.h});
        if (fitted != IVec2(w, h))
            Log::Info("window " + std::to_string(w) + " x " + std::to_string(h) + " does not fit the display's " +
                      std::to_string(usable.w) + " x " + std::to_string(usable.h) + "; opened at " +
                      std::to_string(fitted.x) + " x " + std::to_string(fitted.y));
        // Scaling can push a side below the minimum again, so it is applied a second time.
        w = std::max(fitted.x, 64);
        h = std::max(fitted.y, 64);
    }
    // Ask for an sRGB framebuffer (and multisampling); retry plainer if the display has none.
    const int tries[3][2] = {{1, def.MsaaSamples}, {1, 0}, {0, 0}};
    for (const auto& t : tries) {
        SetGlAttributes(t[0] != 0, t[1]);
        b->_sdlWindow =
            SDL_CreateWindow(def.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!b->_sdlWindow) continue;
        b->_context = SDL_GL_CreateContext(b->_sdlWindow);
        if (b->_context) break;
        // The window goes too, not just the attempt at a context: its pixel format is fixed when
        // it is created, so plainer attributes need a new window. Nulling the pointer lets the
        // check after the loop see that the last try failed.
        SDL_DestroyWindow(b->_sdlWindow);
        b->_sdlWindow = nullptr;
    }
    if (!b->_sdlWindow)
        return MakeError(ErrorCode::Unavailable,
                         std::string("cannot open a window with OpenGL 3.3: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(b->_sdlWindow, b->_context) != 0)
        return MakeError(ErrorCode::Unavailable, std::string("cannot use the OpenGL context: ") + SDL_GetError());
    // epoxy packs the version as major * 10 + minor, so 3.3 is 33 and 21 is reported as 2.1. It
    // asks the current context, hence the MakeCurrent before it.
    if (epoxy_gl_version() < 33)
        return MakeError(ErrorCode::Unavailable, "OpenGL 3.3 is not available (found " +
                                                     std::to_string(epoxy_gl_version() / 10) + "." +
                                                     std::to_string(epoxy_gl_version() % 10) + ")");
    if (SDL_GL_SetSwapInterval(def.VSync ? 1 : 0) != 0 && def.VSync)
        Log::Info(std::string("vsync unavailable: ") + SDL_GetError());
    // The context is current and its version checked by now, which the render device made next
    // depends on.
    GlContext::Created();
    b->_gpu = std::make_unique<GlRenderDevice>();
    // SDL starts text input with the window; the game asks for it only while a text field is open.
    SDL_StopTextInput();
    b->_fullscreen = def.Fullscreen;
    b->RefreshSizes();
    b->_defaultFps = def.DefaultFrameRate;
    // 0 means follow the display: a 144 Hz screen gives 144, 24 Hz is raised to 30, 360 Hz is cut
    // to 240, and an unknown rate gives 60. Other values are kept as given; with a negative one
    // WaitForFrame returns at once unless its caller names a rate.
    if (def.DefaultFrameRate == 0) {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(b->_sdlWindow);
        const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
        b->_defaultFps = known ? std::clamp(mode.refresh_rate, 30, 240) : 60;
    }
    Log::Info(std::string("window ") + std::to_string(b->_drawable.x) + " x " + std::to_string(b->_drawable.y) +
              " px, " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return b;
}

// The order matters. The audio callback thread ends first, the render device is freed while its
// context still exists, and the context goes before its window. Controllers are closed before the
// subsystem that owns them quits.
SdlBackend::~SdlBackend() {
    _audio.Stop();
    _gpu.reset();
    if (_context) {
        GlContext::Destroying();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_sdlWindow) SDL_DestroyWindow(_sdlWindow);
    for (SDL_GameController* c : Controllers()) SDL_GameControllerClose(c);
    Controllers().clear();
    if (_initialised) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(Subsystems);
    }
}

// The drawable is in pixels and the window in screen units; on a high-DPI display the two differ.
// Both are kept at 1 or more, so neither can be a zero divisor.
void SdlBackend::RefreshSizes() {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(_sdlWindow, &dw, &dh);
    SDL_GetWindowSize(_sdlWindow, &ww, &wh);
    _drawable = {std::max(dw, 1), std::max(dh, 1)};
    _window = {std::max(ww, 1), std::max(wh, 1)};
}

// Whether a window manager frames the window: it then publishes the frame's
// extents, which SDL reads back; an unmanaged window has none.
bool SdlBackend::Managed() const {
    // Where SDL cannot tell the border sizes the call fails, and the window counts as unmanaged.
    int top = 0, left = 0, bottom = 0, right = 0;
    return SDL_GetWindowBordersSize(_sdlWindow, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0;
}

void SdlBackend::SetIcon(const std::vector<uint8_t>& rgba, int width, int height) {
    // Checked before SDL sees the pointer, because SDL trusts the width, height and pitch: a 32 x
    // 32 icon needs 4096 bytes. The product is taken in size_t so that it does not overflow an
    // int.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        Log::Warning("window icon ignored: the pixels do not match its size");
        return;
    }
    // SDL copies the pixels into the window property; the surface only borrows them here.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) {
        Log::Warning(std::string("window icon ignored: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(_sdlWindow, icon);
    SDL_FreeSurface(icon);
}

void SdlBackend::SetFullscreen(bool on) {
    if (on == _fullscreen) return;
    // _selfFullscreen remembers which way fullscreen was entered, so leaving takes the same way
    // back even if Managed would answer differently by then.
    if (_selfFullscreen || (on && !_fullscreen && !Managed())) {
        // Nobody acts on a fullscreen request without a window manager (the
        // window would keep its size while SDL reports the display's): the
        // window covers the display itself, and goes back to where it was.
        SDL_Rect display{};
        if (on) {
            if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(_sdlWindow), 0), &display) != 0) {
                Log::Warning(std::string("fullscreen switch failed: ") + SDL_GetError());
                return;
            }
            // Saved before the window is moved; these are the values the way back restores.
            SDL_GetWindowPosition(_sdlWindow, &_windowed.x, &_windowed.y);
            SDL_GetWindowSize(_sdlWindow, &_windowed.w, &_windowed.h);
            // No border to drop: without a window manager nothing draws one.
            SDL_SetWindowPosition(_sdlWindow, display.x, display.y);
            SDL_SetWindowSize(_sdlWindow, display.w, display.h);
        } else {
            SDL_SetWindowSize(_sdlWindow, _windowed.w, _windowed.h);
            SDL_SetWindowPosition(_sdlWindow, _windowed.x, _windowed.y);
        }
        _selfFullscreen = on;
    } else if (SDL_SetWindowFullscreen(_sdlWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("fullscreen switch failed: ") + SDL_GetError());
        return;
    }
    // Reached only when the switch went through, so a failed one leaves the state as it was and
    // can be tried again. The sizes are read at once instead of waiting for the size event.
    _fullscreen = on;
    RefreshSizes();
}

// Window, quit and controller plug events end here. The rest, including F11 but not the first
// press of Alt+Enter, goes on to the input translator with the current sizes.
void SdlBackend::HandleEvent(const SDL_Event& e, Engine& engine) {
    switch (e.type) {
    case SDL_QUIT: engine.Quit(); return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            _focused = false;
            // Keys let go while another window has the focus send no release here, so input is
            // reset now; otherwise they could seem held on return.
            _input.Reset();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: _focused = true; break;
        case SDL_WINDOWEVENT_MINIMIZED:
            _minimised = true;
            _input.Reset();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: _minimised = false; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: RefreshSizes(); break;
        case SDL_WINDOWEVENT_CLOSE: engine.Quit(); break;
        default: break;
        }
        return;
    case SDL_KEYDOWN:
        // Auto-repeat is left out, or holding the keys would flip fullscreen back and forth.
        if (!e.key.repeat) {
            const bool altEnter =
                (e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                (e.key.keysym.mod & KMOD_ALT);
            if (altEnter) {
                SetFullscreen(!_fullscreen);
                return; // not a Return press for the game
            }
            if (e.key.keysym.scancode == SDL_SCANCODE_F11) SetFullscreen(!_fullscreen);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device, which is a device index; for a removed one it is the instance id,
        // and so the removal below looks up each joystick's id. SDL also sends this event for
        // controllers already plugged in at the start. One that fails to open is skipped.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) Controllers().push_back(c);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(Controllers(), [&](SDL_GameController* c) {
            SDL_Joystick* j = SDL_GameControllerGetJoystick(c);
            if (j && SDL_JoystickInstanceID(j) == e.cdevice.which) {
                SDL_GameControllerClose(c);
                return true;
            }
            return false;
        });
        return;
    default: break;
    }
    _input.Handle(e, engine.GetInput(), _drawable, _window);
}

void SdlBackend::PollEvents(Engine& engine) {
    // Compared with the last state, so SDL is called only when the wish changes. This comes before
    // the polling, so the events handled below already meet the new mode.
    if (const bool want = engine.GetInput().TextInputOn(); want != _textInput) {
        if (want) SDL_StartTextInput();
        else SDL_StopTextInput();
        _textInput = want;
        _input.SetTextInput(want);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, engine);
}

double SdlBackend::FrameDelta() {
    const uint64_t now = SDL_GetPerformanceCounter();
    double dt = 1.0 / 60.0;
    // The first call has nothing to measure from and reports 1/60 s, which the rounding below
    // makes 0.016667.
    if (_lastCounter != 0) dt = double(now - _lastCounter) / double(SDL_GetPerformanceFrequency());
    _lastCounter = now;
    // Whole microseconds, so a replay keeps each frame's time exactly in a few bits.
    return double(std::llround(dt * 1e6)) / 1e6;
}

void SdlBackend::Present(Engine& engine) {
    // The frame has to be finished before the swap shows it; without a render system the swap
    // still happens.
    if (auto* render = engine.GetSystem<RenderSystem>()) render->FinishFrame(engine);
    SDL_GL_SwapWindow(_sdlWindow);
}

void SdlBackend::WaitForFrame(int targetFrameRate) {
    // Measured around the pacer, so _lastWait is the time in seconds spent waiting, sleeping and
    // spinning together.
    const uint64_t start = SDL_GetPerformanceCounter();
    _pacer.Wait(targetFrameRate > 0 ? targetFrameRate : _defaultFps);
    _lastWait = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
}

// Looks up GTK's animation setting; having it switched off counts as a wish for reduced motion. An
// empty environment variable is treated like an unset one, and with neither set the answer is
// false.
bool SdlBackend::PrefersReducedMotion() const {
    std::filesystem::path config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) config = x;
    else if (const char* home = std::getenv("HOME"); home && *home) config = std::filesystem::path(home) / ".config";
    else return false;
    // The first file with the key decides, so a gtk-4.0 setting wins over gtk-3.0. A file that
    // does not open fails the stream test and is passed over.
    for (const char* version : {"gtk-4.0", "gtk-3.0"}) {
        std::ifstream in(config / version / "settings.ini");
        std::string line;
        while (in && std::getline(in, line)) {
            // Dropping the blanks lets "gtk-enable-animations = 0" match the prefix below; the
            // carriage return goes too, or it would stick to the value.
            std::erase_if(line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
            if (line.rfind("gtk-enable-animations=", 0) != 0) continue;
            const std::string v = line.substr(line.find('=') + 1);
            return v == "false" || v == "0" || v == "FALSE" || v == "False";
        }
    }
    return false;
}

} // namespace bw
