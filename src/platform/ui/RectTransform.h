// RectTransform: the rectangle of a UI element, laid out in its parent's
// rectangle (the nearest ancestor with a RectTransform, or the canvas).
// Anchors are fractions of the parent rectangle (0,0 lower-left, 1,1
// upper-right); with both anchors equal the element has the size SizeDelta,
// otherwise it stretches between the anchors and SizeDelta is added. The pivot
// (a fraction of the element) sits AnchoredPosition canvas units from the
// pivot's place between the anchors. On top of that layout, the object's
// Transform applies around the pivot: local position (x, y) offsets in canvas
// units, local scale (x, y) scales, local Euler angle z rotates, so tweens of
// position, scale and punch show on UI elements, and children inherit them.
// Layout needs no window: hit tests and tests compute it headless.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiGeometry.h"

namespace bw {

class Canvas;

// Where an element is: its layout rectangle and the map from that rectangle's
// space to canvas units (layout plus the transforms of it and its parents).
struct UiPlacement {
    Affine2 ToCanvas{1.0f};
    UiRect Rect;
    Canvas* Root = nullptr; // the canvas, null when the element is under none
};

class RectTransform : public Component {
public:
    Vec2 AnchorMin() const { return _anchorMin; }
    void SetAnchorMin(Vec2 v) { _anchorMin = v; }
    Vec2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMax(Vec2 v) { _anchorMax = v; }
    Vec2 Pivot() const { return _pivot; }
    void SetPivot(Vec2 v) { _pivot = v; }
    // Size added to the anchor box (canvas units); the size itself when the anchors meet.
    Vec2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vec2 v) { _sizeDelta = v; }
    // Offset of the pivot from its place between the anchors (canvas units).
    Vec2 AnchoredPosition() const { return _anchoredPosition; }
    void SetAnchoredPosition(Vec2 v) { _anchoredPosition = v; }

    // The layout rectangle inside a parent rectangle (canvas units, before
    // transforms); mirrored left for right (a right-to-left language's layout).
    UiRect RectIn(const UiRect& parent, bool mirrored = false) const;
    // Layout rectangle and placement, resolved through the parent chain.
    UiPlacement Placement() const;
    // The element's bounds in canvas units (transforms included).
    UiRect CanvasRect() const;
    // The element's bounds in screen pixels, y up from the bottom-left (screen
    // canvases; a world canvas gives canvas units).
    UiRect ScreenRect() const;
    // Whether a screen point (pixels, y up) is inside the element.
    bool ContainsScreenPoint(Vec2 screen) const;
    // The nearest canvas at or above this element, or null.
    Canvas* GetCanvas() const;

    static void Register();

private:
    Vec2 _anchorMin{0.5f};
    Vec2 _anchorMax{0.5f};
    Vec2 _pivot{0.5f};
    Vec2 _sizeDelta{100.0f};
    Vec2 _anchoredPosition{0.0f};
};

// Whether the UI is laid out mirrored: the current language is written right to left.
bool MirroredLayout();
// The placement of a child: a parent placement, the child's RectTransform (a
// child without one fills its parent's rectangle, untransformed) and its Transform.
UiPlacement PlaceChild(const UiPlacement& parent, const RectTransform* rect, const Transform& transform);
// The placement of a canvas's own object at a screen size.
UiPlacement PlaceCanvas(Canvas& canvas, IVec2 screen);
// The placement of any object by its parent chain (headless-safe). An object
// under no canvas is laid out in a default screen canvas (1080 x 1920 reference).
UiPlacement ResolvePlacement(const GameObject& obj, IVec2 screen);

} // namespace bw
