// UiSystem: taps and drawing for every canvas of the loaded scenes.
// Frame step 5 (OnPump): touches are hit-tested against this frame's layout.
// A touch that begins on a button presses it (the topmost element catching
// taps decides: canvas SortOrder, then hierarchy order, later siblings on
// top); when it ends over the same button, that button clicks once. Hidden
// objects, hidden canvases and world canvases get no taps; a button that is
// not interactable swallows the tap. Before the taps, the keys move and press
// the focus (UiFocus). Frame step 9 (OnRender, after the 3D
// renderer's): the 3D-in-UI views render offscreen, then each canvas is built
// into one mesh (one vertex buffer) and drawn in a few batches over the frame.
// Headless (no GL context) nothing is drawn; layout and taps work the same.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/System.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiMesh.h"
#include "platform/ui/UiTree.h"

namespace bw {

class Button;
class RenderSystem;
class UiRenderer;

struct UiDef {
    std::filesystem::path ShaderDir; // where ui.vert and ui.frag are; empty = <assets root>/shaders
};

struct UiStats {
    int Canvases = 0;  // canvases drawn last frame
    int DrawCalls = 0; // draw calls issued for them
    int Quads = 0;     // quads drawn
};

class UiSystem : public System {
public:
    // render: the renderer to draw with (null: never draw, e.g. headless tools).
    explicit UiSystem(RenderSystem* render = nullptr, UiDef def = {});
    ~UiSystem() override;

    void OnPump(Engine& engine) override;
    void OnRender(Engine& engine) override;

    // The topmost element catching taps at a screen point (pixels, y up), by the current layout.
    UiHit HitTest(Vec2 screen);
    // Whether a screen point is over an element that catches taps.
    bool IsOverUi(Vec2 screen) { return HitTest(screen).Object != nullptr; }
    // Frame step 9's CPU half, also for tests and benchmarks: lays out every
    // canvas at a screen size and builds its mesh (one per canvas, in draw order).
    const std::vector<UiMesh>& BuildMeshes(Engine& engine, IVec2 screen);
    // The snapshot the last BuildMeshes or hit test used.
    const UiTree& Tree() const { return _tree; }
    // Counts of the last drawn frame.
    const UiStats& Stats() const { return _stats; }
    GlyphAtlas& Atlas() { return _atlas; }
    // Keyboard and controller focus (the arrows, Tab, Return, Space).
    const UiFocus& Focus() const { return _focus; }
    // The focused button of the screens as they are now (lays the tree out first).
    Button* FocusedButton(Engine& engine);
    // For a modal screen that takes the keys at frame step 1, before the game's
    // components see them: lays the tree out and moves or presses the focus with
    // this frame's keys now (pressing through `click`), once a frame; frame step 5
    // then leaves the focus as it is for this frame.
    void DriveFocusNow(Engine& engine, const UiFocus::ClickFn& click);
    // A screen opened: its focus starts at its default button, wherever it last was.
    void ResetFocus() { _focus.Reset(); }

private:
    struct Finger {
        int Id = 0;
        Ref<Button> Pressed;
        Vec2 Position{0.0f};
    };
    RenderSystem* _render;
    UiDef _def;
    std::unique_ptr<UiRenderer> _renderer;
    bool _rendererFailed = false;
    uint32_t _glGen = 0;
    GlyphAtlas _atlas;
    UiTree _tree;
    UiFocus _focus;
    std::vector<Finger> _fingers;
    bool _focusDriven = false; // a screen moved the focus this frame (DriveFocusNow)
    std::vector<Ref<Button>> _pressed;
    std::vector<UiMesh> _meshes;
    UiStats _stats;

    bool EnsureRenderer(Engine& engine);
    void RenderModelViews();
    void FillMeshes(Engine& engine);
    void UpdatePressed();
};

} // namespace bw
