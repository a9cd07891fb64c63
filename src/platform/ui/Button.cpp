/*
 * Turns clicks into OnClick events and keeps a graphic's tint in step with the button's state.
 * Tint is recomputed from that state on creation, on press changes and on each update, so no
 * change needs to be reported.
 */
#include "platform/ui/Button.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Graphic.h"

namespace bw {

void Button::Click() {
    if (!Interactable || !IsActive()) return;
    OnClick.Invoke();
}

// Takes the current total, not a change: 2 then 1 leaves one finger holding, and 0 releases.
void Button::SetPressedCount(int fingers) {
    _pressedBy = fingers;
    ApplyTint();
}

Graphic* Button::Target() const {
    Graphic* target = TargetGraphic.Get();
    return target ? target : GetGameObject()->GetComponent<Graphic>();
}

void Button::ApplyTint() {
    // Disabled is tested first, so a held button that becomes non-interactable shows
    // DisabledColor.
    if (Graphic* target = Target())
        target->SetTint(!Interactable ? DisabledColor : Pressed() ? PressedColor : NormalColor);
}

void Button::OnCreate() { ApplyTint(); }

// Interactable may change at any time; the tint follows within the frame.
void Button::OnUpdate() { ApplyTint(); }

void Button::OnDestroy() {
    _pressedBy = 0;
    // The graphic may sit on another object and outlive the button, so it gets a neutral white
    // tint back.
    if (Graphic* target = Target()) target->SetTint(Color(1.0f));
}

void Button::Register() {
    Registry::Global()
        .Component<Button>("Button")
        .Field("OnClick", &Button::OnClick)
        .Field("OnLeft", &Button::OnLeft)
        .Field("OnRight", &Button::OnRight)
        .Field("Interactable", &Button::Interactable)
        .Field("Focusable", &Button::Focusable)
        .Field("DefaultFocus", &Button::DefaultFocus)
        .Field("TargetGraphic", &Button::TargetGraphic)
        .Field("NormalColor", &Button::NormalColor)
        .Field("PressedColor", &Button::PressedColor)
        .Field("DisabledColor", &Button::DisabledColor)
        .Method("Click", &Button::Click);
}

} // namespace bw
