#include "games_screens/ModalScreen.h"

#include <algorithm>

#include "games_screens/ScreenKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace bw {

bool ModalScreen::IsOpen() const { return _open && _canvas.Get() != nullptr; }

void ModalScreen::Close() {
    ReleaseButtons();
    _fingers.clear();
    _open = false;
    _openRequested = false;
    _refreshRequested = false;
    if (GameObject* canvas = _canvas.Get()) canvas->SetActive(false);
}

void ModalScreen::OnSceneGone() {
    const bool wasOpen = _open || _openRequested;
    _canvas = nullptr;
    _bindings.clear();
    _fingers.clear();
    _open = false;
    _openRequested = false;
    if (wasOpen) OnLost();
}

void ModalScreen::OnClick(Button* button, std::function<void()> click) {
    _bindings.push_back({button, std::move(click)});
}

bool ModalScreen::EnsureBuilt(Engine& engine) {
    if (_canvas.Get()) return true;
    _bindings.clear();
    _fingers.clear();
    GameObject* canvas = screens::AddScreenCanvas(engine, _style, CanvasName(), CanvasOrder());
    if (!canvas) return false;
    Build(engine, *canvas);
    _canvas = canvas;
    return true;
}

void ModalScreen::HandleInput(Engine& engine) {
    if (_open && !_canvas.Get()) {
        // The scene went away without telling (destroyed object): the screen is gone.
        OnSceneGone();
        return;
    }
    if (_openRequested) {
        _openRequested = false;
        if (!EnsureBuilt(engine)) {
            _open = false;
            OnLost();
            return;
        }
        _canvas->SetActive(true);
        _open = true;
        if (auto* ui = engine.GetSystem<UiSystem>()) ui->ResetFocus(); // from its default button
        _refreshRequested = true;
    }
    if (!_open) return;
    if (_refreshRequested) {
        _refreshRequested = false;
        Refresh();
    }

    Input& input = engine.GetInput();
    OnKeys(engine, input);
    // The screen's buttons are in the focus as the menus' are (arrows, Tab,
    // Return, Space or the throw key, and one-switch scanning); it moves here,
    // before the keys are taken from the game, and presses through the screen's own clicks.
    if (_open)
        if (auto* ui = engine.GetSystem<UiSystem>()) ui->DriveFocusNow(engine, [this](Button& b) { ClickBound(b); });
    if (_open) AfterFocus(engine);
    for (Key key : TakenKeys()) input.ConsumeKey(key);
    if (!_open) {
        // Closed by a key: the touches of this frame still belong to the screen.
        input.ConsumeTouches();
        return;
    }
    HandleTouches(input);
}

Button* ModalScreen::ButtonAt(Vec2 screen) const {
    for (auto it = _bindings.rbegin(); it != _bindings.rend(); ++it) {
        Button* b = it->Target.Get();
        if (!b || !b->Interactable || !b->GetGameObject()->ActiveInHierarchy()) continue;
        auto* rect = b->GetGameObject()->GetComponent<RectTransform>();
        if (rect && rect->ContainsScreenPoint(screen)) return b;
    }
    return nullptr;
}

void ModalScreen::HandleTouches(Input& input) {
    std::vector<Ref<Button>> clicks;
    std::vector<Finger> still;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        auto known =
            std::find_if(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.Id == t.FingerId; });
        switch (t.Phase) {
        case TouchPhase::Began:
            // A key's tap (the throw key, controller A) presses the focused control, not what lies at the centre.
            still.push_back({t.FingerId, t.FromKey ? nullptr : ButtonAt(t.Position)});
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (known != _fingers.end()) still.push_back(*known);
            break;
        case TouchPhase::Ended:
            if (known != _fingers.end())
                if (Button* b = known->Pressed.Get(); b && ButtonAt(t.Position) == b) clicks.push_back(b);
            break;
        case TouchPhase::Canceled: break;
        }
    }
    // Press tints: a button shows pressed while a finger that went down on it is over it.
    ReleaseButtons();
    for (const Finger& f : still) {
        Button* b = f.Pressed.Get();
        if (!b) continue;
        for (int i = 0; i < input.TouchCount(); ++i)
            if (input.GetTouch(i).FingerId == f.Id && ButtonAt(input.GetTouch(i).Position) == b) b->SetPressedCount(1);
    }
    _fingers = std::move(still);
    input.ConsumeTouches();

    for (const Ref<Button>& clicked : clicks) {
        if (Button* b = clicked.Get()) ClickBound(*b);
        if (!_open) break; // a click closed the screen: later taps are void
    }
}

void ModalScreen::ClickBound(Button& button) {
    if (!button.Interactable || !button.GetGameObject()->ActiveInHierarchy()) return;
    for (const Binding& binding : _bindings) {
        if (binding.Target.Get() != &button) continue;
        std::function<void()> click = binding.Click; // the click may rebuild the bindings
        click();
        return;
    }
}

void ModalScreen::ReleaseButtons() {
    for (const Finger& f : _fingers)
        if (Button* b = f.Pressed.Get()) b->SetPressedCount(0);
}

} // namespace bw
