// PauseOverlay: what a paused frame shows. While the engine is paused (the
// window lost focus or was minimised, or the player pressed the pause key) the
// frame still renders; this system puts a canvas above every other one, the
// games screens' too: a black veil over the whole frame, a centred "Paused",
// and a line under it saying how to go on. It is made of the UI module's own
// objects (Canvas, Image, Text) in the active scene, built on the first paused
// frame and destroyed at the first frame that runs again, so a game that never
// pauses never has them and a paused one goes on with its scenes exactly as
// they were. Sizes follow the window: the label is TextHeight of its shorter
// side tall, the hint HintHeight. InstallGame adds it before the UI, because
// its frame step 9 must show the canvas before the UI draws.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/System.h"
#include "platform/core/Translation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bw::app {

struct PauseOverlayDef {
    const char* Label = N_("Paused");
    const char* KeyHint = N_("Press P or tap to go on");     // under the label, for the player's own pause
    const char* FocusHint = N_("Click the window to go on"); // under the label, while the window is away
    float HintHeight = 0.045f;                               // the hint's font size as a fraction of the shorter side
    float Dim = 0.72f;        // opacity of the black veil over the frame (0..1; blended in linear light)
    float TextHeight = 0.12f; // font size as a fraction of the screen's shorter side
    Color LabelColor{1.0f};   // sRGB
    Color HintColor{0.79f, 0.79f, 0.88f, 1.0f}; // sRGB
};

class PauseOverlay : public System {
public:
    // The overlay's canvas order: above every canvas of the game and of the games screens.
    static constexpr int SortOrder = 100000;

    explicit PauseOverlay(PauseOverlayDef def = {});

    // Frame step 1 of a frame that runs: the overlay of the pause before goes.
    void OnInput(Engine& engine) override;
    // Frame step 9, before the UI draws: on a paused frame, builds the overlay (once)
    // and sizes it to the screen; otherwise makes sure it is gone.
    void OnRender(Engine& engine) override;

    // Whether the last rendered frame carried the overlay (it was paused).
    bool Shown() const { return _shown; }
    // The line under the label for the engine's pause as it is now.
    const char* Hint(const Engine& engine) const { return engine.UserPaused() ? _def.KeyHint : _def.FocusHint; }
    // The overlay's objects while it is shown (null otherwise, or when there was no scene to hold them).
    GameObject* CanvasObject() const { return _canvas.Get(); }
    Image* Veil() const { return _veil.Get(); }
    Text* LabelText() const { return _label.Get(); }
    Text* HintText() const { return _hint.Get(); }

private:
    PauseOverlayDef _def;
    bool _shown = false;
    Ref<GameObject> _canvas;
    Ref<Image> _veil;
    Ref<Text> _label;
    Ref<Text> _hint;

    bool Build(Engine& engine);
    void Fit(Engine& engine);
    void Remove(Engine& engine);
};

} // namespace bw::app
