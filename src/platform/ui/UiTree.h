// UiTree: one frame's snapshot of the user interface: every canvas of the
// loaded scenes whose object is active, in draw order (world canvases first,
// then screen canvases by SortOrder, then scene order), each with its active
// elements in hierarchy order (parents before children, later siblings after
// earlier ones, so later ones draw on top) and their placements. Hit testing
// walks it back to front. Pointers are valid for the call that built it.
#pragma once

#include <vector>

#include "platform/ui/RectTransform.h"

namespace bw {

class Button;
class Canvas;
class Engine;
class GameObject;

struct UiElement {
    GameObject* Object = nullptr;
    UiPlacement Place;
};

struct UiCanvasSnapshot {
    Canvas* Root = nullptr;
    float Scale = 1.0f;              // screen pixels per canvas unit (screen canvases)
    std::vector<UiElement> Elements; // the canvas's own object first
};

struct UiHit {
    GameObject* Object = nullptr; // the topmost element catching the tap
    Button* Target = nullptr;     // the button it belongs to (itself or an ancestor under the canvas), or null
};

class UiTree {
public:
    // Collects the canvases of engine's loaded scenes at a screen size (pixels).
    void Build(const Engine& engine, IVec2 screen);
    const std::vector<UiCanvasSnapshot>& Canvases() const { return _canvases; }
    // The topmost element that catches taps at a screen point (pixels, y up).
    UiHit HitTest(Vec2 screen) const;

private:
    std::vector<UiCanvasSnapshot> _canvases;
    IVec2 _screen{0, 0};

    void Visit(GameObject& obj, int canvas, const UiPlacement& parent);
};

// Whether an element catches taps: a Graphic with RaycastTarget, or a Button.
bool CatchesTaps(const GameObject& obj);

} // namespace bw
