// GlContext: whether an OpenGL context is live, and which one.
// The window backend reports when it makes its context current and before it
// destroys it. GPU objects (meshes, textures, targets, shaders) remember the
// generation they were made in and free their GL names only while that same
// context is live: an asset that outlives the window (a cached material kept
// for the process) then frees nothing instead of calling into a dead context.
#pragma once

#include <cstdint>

namespace bw {

class GlContext {
public:
    // The backend made a new context current (GL 3.3 core, entry points ready).
    static void Created();
    // The backend is about to destroy the current context.
    static void Destroying();
    // Whether a context is live and current on this (the main) thread.
    static bool Live();
    // Generation of the live context (0 when none); changes with every new context.
    static uint32_t Generation();
    // Whether GL names made in generation gen may be freed now.
    static bool Owns(uint32_t gen) { return gen != 0 && Live() && gen == Generation(); }
};

} // namespace bw
