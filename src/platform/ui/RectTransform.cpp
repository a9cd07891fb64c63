/*
 * Turns anchors, pivots and transforms into placements on a canvas. ResolvePlacement climbs from
 * an object to its nearest canvas, then goes back down through PlaceChild, which gets each layout
 * rectangle from RectIn and multiplies the object's transform onto its parent's. The bounds and
 * hit-test queries resolve the whole chain on every call, so they follow changes to any ancestor
 * without a cache to refresh.
 */
#include "platform/ui/RectTransform.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/Translation.h"
#include "platform/ui/Canvas.h"

namespace bw {

UiRect RectTransform::RectIn(const UiRect& parent, bool mirrored) const {
    Vec2 anchorMin = _anchorMin, anchorMax = _anchorMax, pivot = _pivot, position = _anchoredPosition;
    if (mirrored) {
        // The anchors swap as well as reflect, so min stays left of max: 0.1 and 0.4 become 0.6
        // and 0.9.
        anchorMin.x = 1.0f - _anchorMax.x;
        anchorMax.x = 1.0f - _anchorMin.x;
        pivot.x = 1.0f - _pivot.x;
        position.x = -position.x;
    }
    Vec2 lo = parent.At(anchorMin);
    Vec2 hi = parent.At(anchorMax);
    Vec2 size = (hi - lo) + _sizeDelta;
    // Along x, a parent from 0 to 1000 with anchors 0.2 and 0.6, size delta 100, pivot 0.5 and
    // position 10 gives size 500, pivotAt 410 and a rectangle from 160 to 660.
    Vec2 pivotAt = lo + (hi - lo) * pivot + position;
    Vec2 min = pivotAt - size * pivot;
    return UiRect{min, min + size};
}

bool MirroredLayout() { return Translation::RightToLeft(); }

UiPlacement PlaceChild(const UiPlacement& parent, const RectTransform* rect, const Transform& transform) {
    if (!rect) return parent;
    UiPlacement out;
    out.Root = parent.Root;
    const bool mirrored = MirroredLayout();
    out.Rect = rect->RectIn(parent.Rect, mirrored);
    // RectIn mirrors only its own copy of the pivot, so it is mirrored again here to find the same
    // point.
    Vec2 pivot = out.Rect.At(mirrored ? Vec2(1.0f - rect->Pivot().x, rect->Pivot().y) : rect->Pivot());
    Vec3 offset = transform.LocalPosition();
    Vec3 scale = transform.LocalScale();
    float angle = glm::radians(transform.LocalEulerAngles().z);
    if (mirrored) {
        offset.x = -offset.x;
        angle = -angle;
    }
    // Applied from right to left: the pivot goes to the origin, scale and rotation act there, then
    // it returns with the offset added. The pivot itself therefore moves by the offset alone.
    Affine2 local = Translate2(pivot + Vec2(offset)) * Rotate2(angle) * Scale2(Vec2(scale)) * Translate2(-pivot);
    out.ToCanvas = parent.ToCanvas * local;
    return out;
}

UiPlacement PlaceCanvas(Canvas& canvas, IVec2 screen) {
    UiPlacement p;
    p.Root = &canvas;
    p.Rect = canvas.RectFor(screen);
    return p;
}

UiPlacement ResolvePlacement(const GameObject& obj, IVec2 screen) {
    // The chain from the canvas (exclusive) down to obj.
    std::vector<const GameObject*> chain;
    Canvas* canvas = nullptr;
    for (const GameObject* o = &obj; o; o = o->Parent()) {
        // The search includes obj itself: an object holding a canvas leaves the chain empty and
        // gets that canvas's placement.
        if (Canvas* c = o->GetComponent<Canvas>()) {
            canvas = c;
            break;
        }
        chain.push_back(o);
    }
    UiPlacement p;
    if (canvas) {
        p = PlaceCanvas(*canvas, screen);
    } else {
        p.Rect = Canvas::DefaultRectFor(screen);
    }
    // The chain was gathered child first, so it is walked backwards: each element needs its
    // parent's finished rectangle.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = PlaceChild(p, (*it)->GetComponent<RectTransform>(), (*it)->GetTransform());
    return p;
}

UiPlacement RectTransform::Placement() const { return ResolvePlacement(*GetGameObject(), Engine::Get().ScreenSize()); }

UiRect RectTransform::CanvasRect() const {
    UiPlacement p = Placement();
    return Bounds(p.ToCanvas, p.Rect);
}

UiRect RectTransform::ScreenRect() const {
    IVec2 screen = Engine::Get().ScreenSize();
    UiPlacement p = ResolvePlacement(*GetGameObject(), screen);
    float scale = p.Root ? p.Root->ScaleFor(screen) : Canvas::DefaultScaleFor(screen);
    return Bounds(Scale2(Vec2(scale)) * p.ToCanvas, p.Rect);
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    IVec2 size = Engine::Get().ScreenSize();
    UiPlacement p = ResolvePlacement(*GetGameObject(), size);
    float scale = p.Root ? p.Root->ScaleFor(size) : Canvas::DefaultScaleFor(size);
    Affine2 toScreen = Scale2(Vec2(scale)) * p.ToCanvas;
    // Taking the point back into layout space tests a rotated element by its real shape, not by
    // its larger upright bounds.
    return p.Rect.Contains(Apply(glm::inverse(toScreen), screen));
}

Canvas* RectTransform::GetCanvas() const {
    for (const GameObject* o = GetGameObject(); o; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>()) return c;
    return nullptr;
}

void RectTransform::Register() {
    Registry::Global()
        .Component<RectTransform>("RectTransform")
        .Field("AnchorMin", &RectTransform::_anchorMin)
        .Field("AnchorMax", &RectTransform::_anchorMax)
        .Field("Pivot", &RectTransform::_pivot)
        .Field("SizeDelta", &RectTransform::_sizeDelta)
        .Field("AnchoredPosition", &RectTransform::_anchoredPosition);
}

} // namespace bw
