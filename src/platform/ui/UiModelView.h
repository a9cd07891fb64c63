// UiModelView ("UiModelView"): the 3D-in-UI renderer. Show(object) displays a
// live 3D object inside this element: the object is moved under an off-screen
// entry (UiModelEntry) of the container root "UIModelRenderRoot", created in
// the active scene the first time one is needed and placed far below the scene
// so the main camera never sees what it holds; each frame the UiSystem frames
// the object's bounds with the entry's camera, renders it into the entry's
// offscreen target at the element's pixel size and draws that image here
// (a RawImage). Each shown object keeps its own entry; an entry whose object
// was destroyed goes with it. Headless, entries are made and nothing is drawn.
//   { "type": "UiModelView", "ViewAngles": [15, -30, 0], "Padding": 0.1 }
#pragma once

#include <string>

#include "platform/core/CheckedValues.h"
#include "platform/ui/RawImage.h"

namespace bw {

class RenderSystem;
class UiModelEntry;

class UiModelView : public RawImage {
public:
    // Name of the container root object that holds every entry.
    static constexpr const char* ContainerName = "UIModelRenderRoot";
    // Entry names: this prefix followed by the shown object's name.
    static constexpr const char* EntryPrefix = "Render_";
    // Where the container root sits (world metres): beyond any main camera's far plane.
    static constexpr float ContainerDepth = -5000.0f;
    // Distance between entries (metres), so shown objects never overlap.
    static constexpr float EntrySpacing = 100.0f;

    Vec3 ViewAngles{0.0f};                        // camera direction as Euler angles (degrees); 0: looking along -Z
    PositiveFloat FieldOfView{30.0f};             // vertical, degrees (below 180)
    NonNegativeFloat Padding{0.1f};               // space left around the object, as a fraction of its size
    bw::Color ClearColor{0.0f, 0.0f, 0.0f, 0.0f}; // sRGB; transparent shows the UI behind
    RenderScale Resolution{1.0f};                 // offscreen pixels per screen pixel (0 to 2; larger is clamped)

    // Shows target (null shows nothing). Moves it under its entry, made on first use.
    void Show(GameObject* target);
    // The object shown, or null.
    GameObject* Shown() const;
    // The entry of the object shown, or null.
    UiModelEntry* Entry() const;

    // The UiSystem, each frame with a GL context: frames and renders the shown
    // object at pixels (the element's size on screen).
    void RenderOffscreen(RenderSystem& render, IVec2 pixels);

    void OnUpdate() override;
    static void Register();

    // The container root in the loaded scenes, or null.
    static GameObject* FindContainer();

    // The offscreen size for an element of pixels on a screen of screen pixels at
    // scale: each side at least 1 and at most RenderScale::Max times the element's
    // and the screen's (an element may reach past the screen's edges).
    static IVec2 OffscreenSize(IVec2 pixels, float scale, IVec2 screen);

private:
    Ref<UiModelEntry> _entry;
    bool _warnedScale = false;

    UiModelEntry* EntryFor(GameObject& target);
    void Frame(UiModelEntry& entry, float aspect) const;
};

} // namespace bw
