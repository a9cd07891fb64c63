// Canvas: the root of a user-interface tree. A screen canvas covers the
// window; its layout is made at a reference size (1080 x 1920 by default) and
// scaled to the window. The default scale mode, Expand, scales by the smaller
// of width/reference width and height/reference height, so the whole
// reference rectangle always fits: on a taller screen the canvas grows taller
// (1080 x 2160 at 1080 x 2160 pixels), on a wider screen it grows wider, and a
// portrait layout anchored to the edges stays intact on both. Canvases draw in
// SortOrder (then scene order); the highest gets taps first. A world canvas
// lies in the 3D scene at its object's transform (a title, 3D text), drawn
// with the active camera and never tapped. Hiding the canvas's object hides
// the whole tree and its taps.
#pragma once

#include <span>

#include "platform/core/CheckedValues.h"
#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/ui/UiGeometry.h"

namespace bw {

enum class CanvasRenderMode { Screen, World };
enum class CanvasScaleMode { Expand, MatchWidth, MatchHeight };
std::span<const EnumName<CanvasRenderMode>> EnumNames(CanvasRenderMode);
std::span<const EnumName<CanvasScaleMode>> EnumNames(CanvasScaleMode);

class Canvas : public Component {
public:
    CanvasRenderMode RenderMode = CanvasRenderMode::Screen;
    int SortOrder = 0;                                  // higher draws later (on top) and is tapped first
    PositiveVec2 ReferenceSize{Vec2(1080.0f, 1920.0f)}; // layout size (canvas units)
    CanvasScaleMode ScaleMode = CanvasScaleMode::Expand;
    PositiveFloat UnitsPerMeter{100.0f}; // world canvases: canvas units per world unit

    // Screen pixels per canvas unit at a screen size (pixels); 1 for world canvases.
    float ScaleFor(IVec2 screen) const;
    // The canvas's rectangle (canvas units) at a screen size: (0,0) to
    // screen / scale for screen canvases, the reference size centred on the
    // object's origin for world canvases.
    UiRect RectFor(IVec2 screen) const;
    // The same for the running engine's screen.
    float Scale() const;
    UiRect Rect() const;
    // Scale and rectangle of a screen canvas with the default settings
    // (elements outside every canvas are laid out in one).
    static float DefaultScaleFor(IVec2 screen);
    static UiRect DefaultRectFor(IVec2 screen);
    // World canvases: canvas units to world space.
    Mat4 WorldMatrix() const;

    static void Register();
};

} // namespace bw
