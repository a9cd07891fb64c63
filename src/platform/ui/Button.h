// Button ("Button"): a tappable element. A touch that begins on the button and
// ends on it (the topmost button under the finger both times) clicks it once:
// OnClick's bindings run in order, at frame step 5. While a finger holds it the
// target graphic (TargetGraphic, or the Graphic on the button's own object) is
// tinted PressedColor; a button that is not Interactable is tinted
// DisabledColor and swallows taps without clicking. Keyboard and controller
// focus (UiFocus) lands on Focusable buttons; OnLeft and OnRight answer the
// Left and Right keys while the button has focus.
//   { "type": "Button", "OnClick": [ { "target": "#menu", "component": "MenuControls", "method": "PlayPressed" } ] }
#pragma once

#include "platform/core/EventList.h"
#include "platform/core/GameObject.h"

namespace bw {

class Graphic;

class Button : public Component {
public:
    EventList OnClick;
    EventList OnLeft; // Left / Right while focused (a carousel row); empty: focus moves
    EventList OnRight;
    bool Interactable = true;
    bool Focusable = true;      // keyboard and controller focus can land here
    bool DefaultFocus = false;  // where focus lands when its screen appears
    Ref<Graphic> TargetGraphic; // empty: the Graphic on this object
    Color NormalColor{1.0f};    // tints (sRGB, multiplied into the graphic's colour)
    Color PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Runs the OnClick bindings (if interactable and shown).
    void Click();
    // Whether a finger holds the button down (over it) now.
    bool Pressed() const { return _pressedBy > 0; }

    // Press tracking by the UiSystem: fingers down on the button and over it.
    void SetPressedCount(int fingers);
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    static void Register();

private:
    int _pressedBy = 0;
    Graphic* Target() const;
    void ApplyTint();
};

} // namespace bw
