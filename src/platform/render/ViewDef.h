// ViewDef: one view drawn into a RenderTarget by RenderSystem::RenderView:
// what to draw (an object subtree, or every active renderer on some layers),
// from where (a camera pose and projection) and the clear colour.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace bw {

class GameObject;

struct ViewDef {
    // Draw only this object and its descendants that are active themselves
    // (its parents' state is ignored, so a preview may sit under an inactive
    // holder the main camera never draws, or be a template). Valid for the call.
    GameObject* Root = nullptr;
    // Without Root: every active renderer of the loaded scenes on these layers (bit i = layer i).
    uint32_t LayerMask = 0xffffffffu;

    Vec3 Position{0, 0, 5};       // camera position, world metres
    Quat Rotation{1, 0, 0, 0};    // camera rotation; it looks along its -Z
    float FieldOfView = 30;       // vertical, degrees
    float OrthographicSize = 0;   // > 0: orthographic, half the view height in metres
    float Near = 0.05f;           // metres
    float Far = 100.0f;           // metres
    Color ClearColor{0, 0, 0, 0}; // sRGB RGBA; transparent by default
    bool Clear = true;            // false draws over what the target holds
};

// A rotation that looks along forward (world), with up as close to up as possible.
Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});

} // namespace bw
