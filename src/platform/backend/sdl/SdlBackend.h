// SdlBackend: the desktop window. Owns an SDL2 window with an OpenGL 3.3 core
// context (libepoxy), turns SDL events into the engine's input (SdlInput),
// measures frame time with the performance counter, paces frames to the
// target rate (FramePacer) and presents. Portrait 540 x 960 by default,
// resizable and high-DPI aware: the viewport follows the drawable size, and
// ScreenSize() is that size in pixels. F11 and Alt+Enter toggle desktop
// fullscreen. Closing the window asks the engine to quit. SDL's text input
// (and an input method, where there is one) runs only while the game asks
// for typed text (Input::SetTextInput). The window's class (and Wayland app
// id) is the application's id when one is given, so desktops match the window
// to its desktop entry (StartupWMClass) and show the entry's icon.
// Depends on SDL2, epoxy and bw_render (the renderer's end-of-frame hook).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/FramePacer.h"
#include "platform/backend/sdl/SdlAudioDevice.h"
#include "platform/backend/sdl/SdlInput.h"
#include "platform/core/Result.h"
#include "platform/core/System.h"
#include "platform/render/GlRenderDevice.h"

struct SDL_Window;
union SDL_Event;

namespace bw {

struct SdlBackendDef {
    int Width = 540; // window size in screen points
    int Height = 960;
    bool Fullscreen = false; // desktop fullscreen at start
    std::string Title = "Bladewheel";
    std::string AppId{};       // window class (X11 WM_CLASS) and Wayland app id; empty: SDL's default
    bool VSync = false;        // present on the display's refresh where it offers that (else WaitForFrame paces alone)
    int DefaultFrameRate = -1; // frames per second while the game sets no cap: 0 = the display's refresh
                               // (60 when unknown), -1 = unpaced (tests, benchmarks)
    bool Hidden = false;       // no visible window (tests, benchmarks, screenshots)
    int MsaaSamples = 0;       // multisampling of the default framebuffer (0 = off)
    bool FitDisplay = false;   // shrink the window (same aspect) to fit the display's usable area
};

// A window size shrunk, keeping its aspect ratio, to fit a display's usable
// area with room for the window's title bar and border; unchanged when it fits.
IVec2 FitInside(IVec2 size, IVec2 usable);

class SdlBackend : public Backend {
public:
    // Opens the window and its GL context; Unavailable when there is no display
    // or no OpenGL 3.3 (the message says which), so the app can print it and exit 1.
    static Result<std::unique_ptr<SdlBackend>> Create(const SdlBackendDef& def = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    void PollEvents(Engine& engine) override;
    double FrameDelta() override;
    IVec2 ScreenSize() const override { return _drawable; }
    void Present(Engine& engine) override;
    void WaitForFrame(int targetFrameRate) override;
    bool HasWindow() const override { return true; }
    // SDL's audio output; opened when the AudioSystem starts it.
    AudioDevice* GetAudioDevice() override { return &_audio; }
    // The GL device over the window's context.
    RenderDevice* GetRenderDevice() override { return _gpu.get(); }
    // Frames per second WaitForFrame holds to when given no cap (<= 0), -1 when unpaced.
    int DefaultFrameRate() const { return _defaultFps; }
    // Seconds the last WaitForFrame held the loop to its rate (a frame's work is the rest).
    double LastWaitSeconds() const { return _lastWait; }
    bool Focused() const override { return _focused && !_minimised; }
    // The desktop's animation switch as GTK keeps it ("gtk-enable-animations"
    // in the settings.ini of gtk-4.0 or gtk-3.0 under the config folder).
    bool PrefersReducedMotion() const override;

    // Sets the window's icon (X11 _NET_WM_ICON) from width x height RGBA pixels, top row first.
    void SetIcon(const std::vector<uint8_t>& rgba, int width, int height);
    // Switches desktop fullscreen on or off.
    void SetFullscreen(bool on);
    bool IsFullscreen() const { return _fullscreen; }
    // Window size in screen points (the drawable may be larger on high-DPI screens).
    IVec2 WindowSize() const { return _window; }
    SDL_Window* Window() const { return _sdlWindow; }
    // Handles one SDL event as PollEvents does (tests feed synthetic events here).
    void HandleEvent(const SDL_Event& event, Engine& engine);

private:
    explicit SdlBackend(const SdlBackendDef& def);
    SdlBackendDef _def;
    SDL_Window* _sdlWindow = nullptr;
    void* _context = nullptr; // SDL_GLContext
    IVec2 _drawable{0, 0};
    IVec2 _window{0, 0};
    bool _focused = true;
    bool _minimised = false;
    bool _fullscreen = false;
    bool _selfFullscreen = false; // fullscreen made by covering the display (no window manager)
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } _windowed; // the window's place before that
    bool Managed() const;
    bool _initialised = false;
    bool _textInput = false; // SDL's text input is on (a text field has focus)
    uint64_t _lastCounter = 0;
    int _defaultFps = -1;
    SdlInput _input;
    SdlAudioDevice _audio;                // closed first thing in the destructor, while SDL still runs
    std::unique_ptr<GlRenderDevice> _gpu; // made with the context, dropped before it
    FramePacer _pacer;
    double _lastWait = 0;

    void RefreshSizes();
};

} // namespace bw
