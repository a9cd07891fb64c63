// What the desktop reads from an SDL window on X11: its class (WM_CLASS), its
// icon (_NET_WM_ICON) and its real geometry. Kept apart so Xlib's macros stay out of the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace bw::testing {

struct X11WindowFacts {
    std::string Class;          // WM_CLASS's class part
    std::vector<uint32_t> Icon; // _NET_WM_ICON: width, height, then ARGB pixels
};

// The facts of an X11 window; empty when the window is not on X11.
std::optional<X11WindowFacts> ReadX11WindowFacts(SDL_Window* window);

// Where the X server has the window: its top-left on the root window and its
// size, in pixels, as the server holds them (not as SDL believes them).
struct X11Geometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
std::optional<X11Geometry> ReadX11Geometry(SDL_Window* window);

} // namespace bw::testing
