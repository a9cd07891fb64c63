// ModalScreen: what the games service's screens share. A modal screen is a
// canvas in the scene "games_screens", built on first open (and again if its
// scene was unloaded), hidden while closed. While open it owns the input: at
// frame step 1 (GamesScreensSystem::OnInput) it reads the keys it uses and
// takes them (Input::ConsumeKey), moves and presses the focus over its own
// buttons with them (the UI's focus, as on the menus: arrows, Tab, Return,
// Space or the throw key, controller A, one-switch scanning), presses and
// clicks its own buttons from the frame's touches, and takes every touch
// (Input::ConsumeTouches), so neither the game's components nor the buttons
// under it see them. Every screen is
// drawn in the ScreensStyle it was made with.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "games_screens/ScreenKit.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"

namespace bw {

class Engine;
class GameObject;

class ModalScreen {
public:
    explicit ModalScreen(ScreensStyle style = {}) : _style(std::move(style)) {}
    virtual ~ModalScreen() = default;

    // The look the screen is drawn in.
    const ScreensStyle& Style() const { return _style; }

    // Whether the screen is shown.
    bool IsOpen() const;
    // The screen's canvas object (null before it is built or after its scene went away).
    GameObject* CanvasObject() const { return _canvas.Get(); }
    // Frame step 1: opens the screen when asked to, then handles this frame's input while open.
    void HandleInput(Engine& engine);
    // The screen's scene is going away: its objects go with it.
    void OnSceneGone();

protected:
    // Asks the screen to open at the next frame step 1.
    void RequestOpen() { _openRequested = true; }
    // Asks an open screen to refresh what it shows at the next frame step 1.
    void RequestRefresh() { _refreshRequested = true; }
    // Hides the screen and drops its input state.
    void Close();
    // Adds the screen's objects under `canvas` (inactive while this runs).
    virtual void Build(Engine& engine, GameObject& canvas) = 0;
    // The screen opened (or was open) with its objects built: refresh what it shows.
    virtual void Refresh() = 0;
    // This frame's keys and text while open (read before they are taken from the game).
    virtual void OnKeys(Engine& engine, Input& input) = 0;
    // This frame's focus has moved or pressed (the screen still open): show it.
    virtual void AfterFocus(Engine&) {}
    // The screen could not be built, or its objects went away while it was open.
    virtual void OnLost() {}
    // Keys the screen takes from the game while open.
    virtual std::vector<Key> TakenKeys() const = 0;
    // Name of the canvas object, and its order above the other screens.
    virtual std::string CanvasName() const = 0;
    virtual int CanvasOrder() const = 0;
    // Clicking `button` calls `click` (at frame step 1, once per tap).
    void OnClick(Button* button, std::function<void()> click);

private:
    struct Binding {
        Ref<Button> Target;
        std::function<void()> Click;
    };
    struct Finger {
        int Id = 0;
        Ref<Button> Pressed;
    };
    ScreensStyle _style;
    Ref<GameObject> _canvas;
    std::vector<Binding> _bindings;
    std::vector<Finger> _fingers;
    bool _open = false;
    bool _openRequested = false;
    bool _refreshRequested = false;

    bool EnsureBuilt(Engine& engine);
    // Runs the click bound to `button` (a tap on it, or the focus pressing it).
    void ClickBound(Button& button);
    Button* ButtonAt(Vec2 screen) const;
    void HandleTouches(Input& input);
    void ReleaseButtons();
};

} // namespace bw
