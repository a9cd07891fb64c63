/*
 * Flattens the active objects of the loaded scenes into one snapshot per canvas, listing elements
 * in drawing order with their placement. Build refills the snapshots through Visit and sorts them;
 * HitTest walks the same lists backwards, so what is drawn last is hit first.
 */
#include "platform/ui/UiTree.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace bw {

bool CatchesTaps(const GameObject& obj) {
    if (obj.GetComponent<Button>()) return true;
    for (Graphic* g : obj.GetComponents<Graphic>())
        if (g->RaycastTarget) return true;
    return false;
}

void UiTree::Build(const Engine& engine, IVec2 screen) {
    _canvases.clear();
    _screen = screen;
    for (int s = 0; s < engine.SceneCount(); ++s) {
        Scene* scene = engine.GetSceneAt(s);
        if (!scene || !scene->IsLoaded()) continue;
        for (GameObject* root : scene->GetRootObjects()) Visit(*root, -1, UiPlacement{});
    }
    // World canvases come first, so screen canvases cover them; the stable sort keeps hierarchy
    // order for equal SortOrder.
    std::stable_sort(_canvases.begin(), _canvases.end(), [](const UiCanvasSnapshot& a, const UiCanvasSnapshot& b) {
        bool aWorld = a.Root->RenderMode == CanvasRenderMode::World;
        bool bWorld = b.Root->RenderMode == CanvasRenderMode::World;
        if (aWorld != bWorld) return aWorld;
        return a.Root->SortOrder < b.Root->SortOrder;
    });
}

void UiTree::Visit(GameObject& obj, int canvas, const UiPlacement& parent) {
    if (!obj.ActiveSelf()) return;
    UiPlacement place = parent;
    // A nested canvas starts its own snapshot and takes its subtree out of the outer one. It is
    // tracked by index because push_back may move the snapshots.
    if (Canvas* c = obj.GetComponent<Canvas>()) {
        canvas = int(_canvases.size());
        _canvases.push_back({c, c->ScaleFor(_screen), {}});
        place = PlaceCanvas(*c, _screen);
        _canvases[size_t(canvas)].Elements.push_back({&obj, place});
    } else if (canvas >= 0) {
        place = PlaceChild(parent, obj.GetComponent<RectTransform>(), obj.GetTransform());
        _canvases[size_t(canvas)].Elements.push_back({&obj, place});
    }
    for (int i = 0; i < obj.ChildCount(); ++i) Visit(*obj.Child(i), canvas, place);
}

UiHit UiTree::HitTest(Vec2 screen) const {
    for (auto c = _canvases.rbegin(); c != _canvases.rend(); ++c) {
        if (c->Root->RenderMode != CanvasRenderMode::Screen) continue;
        const GameObject* canvasObject = c->Root->GetGameObject();
        for (auto e = c->Elements.rbegin(); e != c->Elements.rend(); ++e) {
            if (!CatchesTaps(*e->Object)) continue;
            Affine2 toScreen = Scale2(Vec2(c->Scale)) * e->Place.ToCanvas;
            // Such a transform has no usable inverse.
            if (std::abs(glm::determinant(toScreen)) < 1e-12f) continue; // scaled to nothing
            if (!e->Place.Rect.Contains(Apply(glm::inverse(toScreen), screen))) continue;
            UiHit hit{e->Object, nullptr};
            // A label inside a button leads up to that button. The canvas object is itself checked
            // before the climb stops.
            for (GameObject* o = e->Object; o; o = o->Parent()) {
                if (Button* b = o->GetComponent<Button>()) {
                    hit.Target = b;
                    break;
                }
                if (o == canvasObject) break;
            }
            // The topmost catching element ends the search even with no button found, so it blocks
            // those beneath.
            return hit;
        }
    }
    return {};
}

} // namespace bw
