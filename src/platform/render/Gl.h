// Gl.h: the OpenGL API the renderer and the UI draw with. On the desktop it is
// OpenGL 3.3 core through libepoxy; in the browser (Emscripten) it is WebGL 2,
// that is OpenGL ES 3.0, from the toolchain's own headers. The few calls that
// differ between the two are wrapped here so that drawing code stays one copy.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define BW_GLES 1
#else
#include <epoxy/gl.h>
#endif

namespace bw {

// Whether shaders and the drawing code target OpenGL ES 3.0 (WebGL 2).
constexpr bool Gles =
#ifdef BW_GLES
    true;
#else
    false;
#endif

// Turns sRGB encoding of framebuffer writes on or off. ES has no switch: writes to
// sRGB textures are always encoded, and the default framebuffer never is.
inline void SetSrgbWrites(bool on) {
#ifdef BW_GLES
    (void)on;
#else
    if (on) glEnable(GL_FRAMEBUFFER_SRGB);
    else glDisable(GL_FRAMEBUFFER_SRGB);
#endif
}

// The depth buffer's clear value (0..1).
inline void SetClearDepth(float depth) {
#ifdef BW_GLES
    glClearDepthf(depth);
#else
    glClearDepth(depth);
#endif
}

} // namespace bw
