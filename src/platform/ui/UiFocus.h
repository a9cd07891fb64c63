// UiFocus: keyboard and controller focus over the buttons of the topmost
// screen. The scope is the last screen canvas in draw order that holds a
// focusable button (active, interactable, Focusable); when the scope changes,
// or the focused button goes away, focus lands on the scope's first button
// marked DefaultFocus, else on its first button. At frame step 5, before taps:
// the arrows move focus to the nearest button that way (Left and Right run a
// button's OnLeft / OnRight instead, when it has them: a carousel row), Tab
// moves to the next button in hierarchy order, Return or Space clicks the
// focused button. The ring around the focused button is drawn over its canvas.
// With the engine's Accessibility ScanInterval set (one-switch play), the focus
// also moves on by itself to the next button, in Tab order, every interval of
// real time, so that Space (the throw key) alone can reach and press any button.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Object.h"

namespace bw {

class Button;
class Canvas;
class Engine;
class Input;
class UiMesh;
class UiTree;

class UiFocus {
public:
    // Whether a key that moves or presses the focus went down this frame.
    static bool KeysDown(const Input& input);
    // What pressing the focused button does; unset: Button::Click (its OnClick bindings).
    using ClickFn = std::function<void(Button&)>;
    // Follows the tree's current screens (scope and default focus), then reads
    // this frame's keys; clicks at most one button (through `click` when given).
    void Update(Engine& engine, const UiTree& tree, const ClickFn& click = {});
    // Follows the tree's current screens without reading keys; the focused candidates' count.
    int Settle(const UiTree& tree);
    // Forgets the focus: the next screen laid out starts at its default button.
    void Reset() { *this = UiFocus{}; }
    // The focused button, or null when no screen has a focusable one.
    Button* Focused() const;
    // Adds the focus ring to the mesh of the focused button's canvas (meshes in tree order).
    void AppendRing(const UiTree& tree, std::vector<UiMesh>& meshes) const;

    static constexpr float RingWidth = 8.0f; // canvas units
    static constexpr float RingGap = 10.0f;  // between the button's edge and the ring

private:
    Ref<Button> _focused;
    Ref<Canvas> _scope;
    bool _moved = false;     // the player moved the focus on this screen
    float _scanClock = 0.0f; // real seconds the focus has rested on its button (scanning)
};

} // namespace bw
