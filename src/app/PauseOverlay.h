// PauseOverlay: what a paused frame shows. While the engine is paused (the
// window lost focus or was minimised) the frame still renders; this system,
// added after the UI, dims the whole frame and writes a centred "Paused" over
// it, with a line under it saying how to go on. It keeps its own glyph atlas and UI renderer, so it never touches the
// game's canvases or their atlas texture. The mesh is built on the CPU (and
// so checked headless); drawing needs the renderer's GL context.
#pragma once

#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/System.h"
#include "platform/core/Translation.h"
#include "platform/ui/GlyphAtlas.h"
#include "platform/ui/UiMesh.h"

namespace bw {
class Font;
class RenderSystem;
class UiRenderer;
} // namespace bw

namespace bw::app {

struct PauseOverlayDef {
    const char* Label = N_("Paused");
    const char* KeyHint = N_("Press P or tap to go on");     // under the label, for the player's own pause
    const char* FocusHint = N_("Click the window to go on"); // under the label, while the window is away
    float HintHeight = 0.045f;    // the hint's font size as a fraction of the shorter side
    float Dim = 0.72f;            // opacity of the black veil over the frame (0..1; blended in linear light)
    float TextHeight = 0.12f;     // font size as a fraction of the screen's shorter side
};

class PauseOverlay : public System {
public:
    // render: where to draw (null: never draw; the mesh is still built).
    explicit PauseOverlay(RenderSystem* render, PauseOverlayDef def = {});
    ~PauseOverlay() override;

    // Frame step 9, after the UI: on a paused frame, builds and draws the overlay.
    void OnRender(Engine& engine) override;

    // Whether the last rendered frame carried the overlay (it was paused).
    bool Shown() const { return _shown; }
    // The overlay for a screen size (pixels, y up, origin bottom-left): the veil first, then the label's glyphs.
    const UiMesh& BuildMesh(Engine& engine, IVec2 screen);
    // The line under the label for the engine's pause as it is now.
    const char* Hint(const Engine& engine) const { return engine.UserPaused() ? _def.KeyHint : _def.FocusHint; }

private:
    RenderSystem* _render;
    PauseOverlayDef _def;
    std::shared_ptr<Font> _font;
    bool _fontFailed = false;
    GlyphAtlas _atlas{256, 128, 512};
    UiMesh _mesh;
    std::unique_ptr<UiRenderer> _renderer;
    uint32_t _glGen = 0;
    bool _rendererFailed = false;
    bool _shown = false;

    bool EnsureRenderer(Engine& engine);
};

} // namespace bw::app
