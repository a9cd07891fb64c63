#include "platform/ui/RectTransform.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Canvas.h"

namespace bw {

UiRect RectTransform::RectIn(const UiRect& parent) const {
    Vec2 lo = parent.At(_anchorMin);
    Vec2 hi = parent.At(_anchorMax);
    Vec2 size = (hi - lo) + _sizeDelta;
    Vec2 pivotAt = lo + (hi - lo) * _pivot + _anchoredPosition;
    Vec2 min = pivotAt - size * _pivot;
    return UiRect{min, min + size};
}

UiPlacement PlaceChild(const UiPlacement& parent, const RectTransform* rect, const Transform& transform) {
    if (!rect) return parent;
    UiPlacement out;
    out.Root = parent.Root;
    out.Rect = rect->RectIn(parent.Rect);
    Vec2 pivot = out.Rect.At(rect->Pivot());
    Vec3 offset = transform.LocalPosition();
    Vec3 scale = transform.LocalScale();
    float angle = glm::radians(transform.LocalEulerAngles().z);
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
