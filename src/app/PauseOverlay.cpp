/*
 * Puts a dark veil and two lines of text over a paused frame. OnRender has BuildMesh make the
 * geometry for the current screen, then has EnsureRenderer supply a renderer for the current GL
 * context, and draws. The glyph coordinates in the mesh come from _atlas, so the same atlas must
 * go to BeginFrame. A failed font or renderer is remembered, which keeps the log to one line
 * instead of one per paused frame.
 */
#include "app/PauseOverlay.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/GlContext.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiDraw.h"
#include "platform/ui/UiRenderer.h"

namespace bw::app {

PauseOverlay::PauseOverlay(RenderSystem* render, PauseOverlayDef def) : _render(render), _def(def) {}

// Defined here because the header only forward-declares UiRenderer, and unique_ptr needs the full
// type to delete it.
PauseOverlay::~PauseOverlay() = default;

const UiMesh& PauseOverlay::BuildMesh(Engine& engine, IVec2 screen) {
    _mesh.Clear();
    if (screen.x <= 0 || screen.y <= 0) return _mesh;
    const Vec2 size(screen);
    const Affine2 identity(1.0f);
    // Added first so that the text lands on top of it.
    _mesh.AddRect(identity, UiRect{Vec2(0.0f), size}, Vec4(0.0f, 0.0f, 0.0f, std::clamp(_def.Dim, 0.0f, 1.0f)), 0.0f);

    if (!_font && !_fontFailed) {
        auto font = engine.GetAssets().Load<Font>(Text::DefaultFontPath);
        if (!font) {
            // The veil alone still tells the player the game is held.
            Log::Warning("pause overlay: " + font.GetError().Message + "; the label is not drawn");
            _fontFailed = true;
        } else {
            _font = font.Value();
        }
    }
    if (!_font) return _mesh;
    const float shorter = std::min(size.x, size.y);
    // On a 1280x720 screen the shorter side is 720: the label is 86.4 pixels high and the hint
    // 32.4, set 82.08 lower. Below a shorter side of 100 the label stays at 12.
    const float labelSize = std::max(12.0f, shorter * _def.TextHeight);
    const float onEdge = float(Font::SdfOnEdge) / 255.0f;
    auto place = [&](const char* message, float fontSize, float dropY, Color color) {
        TextStyle style{.Size = fontSize, .Wrap = false};
        TextLayoutResult layout = LayoutText(*_font, DecodeUtf8(Tr(message)), style, size);
        // y points up, so moving down is negative.
        const Affine2 shifted = Translate2(Vec2(0.0f, -dropY));
        for (const PlacedGlyph& g : layout.Glyphs)
            if (const GlyphAtlas::Slot* slot = _atlas.Find(*_font, g.GlyphIndex))
                _mesh.AddGlyph(shifted, g.Box, _atlas.Uv(*slot), UiLinear(color), onEdge);
    };
    place(_def.Label, labelSize, 0.0f, Color(1.0f));
    place(Hint(engine), std::max(10.0f, shorter * _def.HintHeight), labelSize * 0.95f, Color(0.79f, 0.79f, 0.88f, 1.0f));
    return _mesh;
}

bool PauseOverlay::EnsureRenderer(Engine& engine) {
    if (!_render || !_render->HasGl()) return false;
    // A renderer belongs to the GL context it was made in. A new generation discards it, and also
    // gives a failed creation another try.
    if (_renderer && _glGen == GlContext::Generation()) return true;
    if (_rendererFailed && _glGen == GlContext::Generation()) return false;
    _renderer.reset();
    _glGen = GlContext::Generation();
    auto r = UiRenderer::Create(*_render, engine.GetAssets().Root() / "shaders");
    if (!r) {
        Log::Error("pause overlay: " + r.GetError().Message + "; paused frames are not marked");
        _rendererFailed = true;
        return false;
    }
    _rendererFailed = false;
    _renderer = std::move(r.Value());
    return true;
}

void PauseOverlay::OnRender(Engine& engine) {
    // Set before any drawing, so Shown() is true for a paused frame without GL as well.
    _shown = engine.Paused();
    if (!_shown) return;
    // The minimum of 1 keeps the projection below from dividing by zero when the framebuffer has
    // no size.
    const IVec2 screen = _render && _render->HasGl() ? glm::max(_render->FramebufferSize(), IVec2(1)) : engine.ScreenSize();
    const UiMesh& mesh = BuildMesh(engine, screen);
    if (!EnsureRenderer(engine)) return;
    _render->BeginOverlay();
    _renderer->BeginFrame(_atlas, !_render->SrgbFramebuffer());
    _renderer->Draw(mesh, glm::ortho(0.0f, float(screen.x), 0.0f, float(screen.y), -1.0f, 1.0f));
}

} // namespace bw::app
