#include "app/PauseOverlay.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace bw::app {
namespace {

// A child of `parent` that fills it.
GameObject* AddFilling(Engine& engine, GameObject& parent, const char* name) {
    GameObject* obj = engine.CreateObject(name, &parent);
    RectTransform* rect = obj->AddComponent<RectTransform>();
    rect->SetAnchorMin(Vec2(0.0f));
    rect->SetAnchorMax(Vec2(1.0f));
    rect->SetSizeDelta(Vec2(0.0f));
    return obj;
}

Text* AddLine(Engine& engine, GameObject& parent, const char* name, Color color) {
    Text* text = AddFilling(engine, parent, name)->AddComponent<Text>();
    text->Color = color;
    text->Wrap = false;
    return text;
}

} // namespace

PauseOverlay::PauseOverlay(PauseOverlayDef def) : _def(def) {}

bool PauseOverlay::Build(Engine& engine) {
    if (_canvas.Get()) return true;
    if (!engine.ActiveScene()) return false; // nothing loaded yet: nothing to cover
    GameObject* canvasObject = engine.CreateObject("PauseOverlay");
    // Built hidden, so that every component is created once, with its fields set.
    canvasObject->SetActive(false);
    canvasObject->AddComponent<Canvas>()->SortOrder = SortOrder;
    RectTransform* rect = canvasObject->AddComponent<RectTransform>();
    rect->SetAnchorMin(Vec2(0.0f));
    rect->SetAnchorMax(Vec2(1.0f));
    rect->SetSizeDelta(Vec2(0.0f));

    Image* veil = AddFilling(engine, *canvasObject, "PauseVeil")->AddComponent<Image>();
    veil->Color = Color(0.0f, 0.0f, 0.0f, std::clamp(_def.Dim, 0.0f, 1.0f));
    veil->RaycastTarget = false;     // the engine itself turns a tap into "go on"
    veil->KeepInHighContrast = true; // the frame under it stays in view
    _veil = veil;
    _label = AddLine(engine, *canvasObject, "PauseLabel", _def.LabelColor);
    _label->SetMessage(_def.Label);
    _hint = AddLine(engine, *canvasObject, "PauseHint", _def.HintColor);
    _canvas = canvasObject;
    canvasObject->SetActive(true);
    return true;
}

void PauseOverlay::Fit(Engine& engine) {
    Canvas* canvas = _canvas->GetComponent<Canvas>();
    const IVec2 screen = glm::max(engine.ScreenSize(), IVec2(1));
    const float scale = canvas->ScaleFor(screen); // pixels per canvas unit
    const float shorter = float(std::min(screen.x, screen.y));
    const float labelPixels = std::max(12.0f, shorter * _def.TextHeight);
    _label->FontSize = PositiveFloat{labelPixels / scale};
    _hint->FontSize = PositiveFloat{std::max(10.0f, shorter * _def.HintHeight) / scale};
    // The hint's line sits just under the label's.
    _hint->GetGameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({0.0f, -labelPixels * 0.95f / scale});
    const char* hint = Hint(engine);
    if (_hint->Source() != hint) _hint->SetMessage(hint);
}

void PauseOverlay::Remove(Engine& engine) {
    if (GameObject* canvas = _canvas.Get()) engine.DestroyImmediate(canvas);
    _canvas = nullptr;
    _veil = nullptr;
    _label = nullptr;
    _hint = nullptr;
}

void PauseOverlay::OnInput(Engine& engine) {
    if (_canvas.Get()) Remove(engine);
}

void PauseOverlay::OnRender(Engine& engine) {
    _shown = engine.Paused();
    if (!_shown) {
        if (_canvas.Get()) Remove(engine);
        return;
    }
    // Something took part of the overlay away: it is built again, whole.
    if (!_label.Get() || !_hint.Get() || !_veil.Get()) Remove(engine);
    if (!Build(engine)) return;
    Fit(engine);
}

} // namespace bw::app
