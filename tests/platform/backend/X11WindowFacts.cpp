/*
 * Asks the X server directly about an SDL window, so that tests can compare what the desktop sees
 * with what SDL reports. Both functions first get the X display and window from SDL and return
 * nothing if the window is not on X11. The display connection stays SDL's and is not closed here.
 */
#include "X11WindowFacts.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace bw::testing {

std::optional<X11WindowFacts> ReadX11WindowFacts(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    X11WindowFacts facts;
    XClassHint hint{};
    if (XGetClassHint(display, xwindow, &hint) != 0) {
        facts.Class = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xwindow, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit properties over as longs.
        const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
        // A long may have 64 bits; the cast keeps the low 32, which hold the value.
        for (unsigned long i = 0; i < count; ++i) facts.Icon.push_back(uint32_t(values[i]));
    }
    if (data) XFree(data);
    return facts;
}

std::optional<X11Geometry> ReadX11Geometry(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XSync(display, False); // every request SDL made is through before the server is asked
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, xwindow, &root, &x, &y, &w, &h, &border, &depth)) return std::nullopt;
    // XGetGeometry gives a position relative to the parent, which a window manager's frame may be,
    // so the window's corner is translated to the root window.
    int rx = 0, ry = 0;
    if (!XTranslateCoordinates(display, xwindow, root, 0, 0, &rx, &ry, &child)) return std::nullopt;
    return X11Geometry{rx, ry, int(w), int(h)};
}

} // namespace bw::testing
