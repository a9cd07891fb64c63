/*
 * Runs the UI's share of a frame: OnPump turns touches and keys into presses and clicks, and
 * OnRender lays out, fills the meshes and draws them. Both work from one shared UiTree, rebuilt
 * before use, so its raw pointers are used only until the next build. Buttons remembered between
 * frames are held by Ref and looked up again, since they may be destroyed meanwhile. FillMeshes,
 * RenderModelViews and UpdatePressed don't build the tree themselves and rely on their caller
 * having done so.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/GlContext.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiDraw.h"
#include "platform/ui/UiModelView.h"
#include "platform/ui/UiRenderer.h"

namespace bw {

UiSystem::UiSystem(RenderSystem* render, UiDef def) : _render(render), _def(std::move(def)) {}

// Defined here because the header only forward-declares UiRenderer, and destroying the unique_ptr
// needs the full type.
UiSystem::~UiSystem() = default;

// Lays everything out again on each call, which replaces the snapshot Tree() returns.
UiHit UiSystem::HitTest(Vec2 screen) {
    Engine& engine = Engine::Get();
    _tree.Build(engine, engine.ScreenSize());
    return _tree.HitTest(screen);
}

Button* UiSystem::FocusedButton(Engine& engine) {
    _tree.Build(engine, engine.ScreenSize());
    // Settle must see the fresh tree before Focused is read, or the answer would belong to an
    // older layout.
    _focus.Settle(_tree);
    return _focus.Focused();
}

void UiSystem::DriveFocusNow(Engine& engine, const UiFocus::ClickFn& click) {
    // The flag stays set until OnPump clears it, so further calls before then do nothing.
    if (_focusDriven) return;
    _focusDriven = true;
    _tree.Build(engine, engine.ScreenSize());
    _focus.Update(engine, _tree, click);
}

void UiSystem::OnPump(Engine& engine) {
    const Input& input = engine.GetInput();
    // The focus moves once a frame: a screen that drove it at step 1 already did.
    const bool driven = std::exchange(_focusDriven, false);
    const bool keys = !driven && UiFocus::KeysDown(input);
    // Scanning (one-switch play) moves the focus with no key at all.
    const bool scanning = !driven && engine.GetAccessibility().Scanning();
    // Skips the layout when nothing can change. Remembered fingers and pressed buttons count as
    // work too: a touch that vanished without an end still needs one pass to release its button.
    if (!keys && !scanning && input.TouchCount() == 0 && _fingers.empty() && _pressed.empty()) return;
    _tree.Build(engine, engine.ScreenSize());
    if (keys || scanning) _focus.Update(engine, _tree);

    std::vector<Ref<Button>> clicks;
    std::vector<Finger> still;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        auto known =
            std::find_if(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.Id == t.FingerId; });
        // A known finger keeps the button it went down on. An unknown one starts with none, so an
        // end without a beginning cannot click.
        Finger finger = known != _fingers.end() ? *known : Finger{t.FingerId, {}, t.Position};
        finger.Position = t.Position;
        switch (t.Phase) {
        case TouchPhase::Began: {
            // A key's tap is the game's (a throw); the key itself presses the focused button.
            Button* b = t.FromKey ? nullptr : _tree.HitTest(t.Position).Target;
            // A button that is not interactable is not remembered, yet the finger is still
            // tracked, so sliding it onto another button does not press that one.
            finger.Pressed = b && b->Interactable ? b : nullptr;
            still.push_back(finger);
            break;
        }
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // Only a touch seen to begin is tracked; one first met midway is ignored.
            if (known != _fingers.end()) still.push_back(finger);
            break;
        case TouchPhase::Ended:
            // Down on A and up over B clicks neither. The finger is not kept in the new list, so
            // UpdatePressed releases its button.
            if (Button* b = finger.Pressed.Get(); b && b->Interactable && _tree.HitTest(t.Position).Target == b)
                clicks.push_back(b);
            break;
        case TouchPhase::Canceled: break;
        }
    }
    // Fingers missing from this frame's touches (focus lost) are gone too.
    _fingers = std::move(still);
    // Needs the new finger list and this frame's tree, so it runs before the clicks, whose
    // handlers may destroy objects the tree points to.
    UpdatePressed();

    // Each Ref is looked up just before its click, because an earlier click may have destroyed
    // that button.
    for (const Ref<Button>& r : clicks)
        if (Button* b = r.Get()) engine.Guard(*b, "Button click", [b] { b->Click(); });
}

// A button shows pressed while some finger that went down on it is over it.
void UiSystem::UpdatePressed() {
    // Fingers per button: two on A and one that slid off B give A a count of 2, while B, if shown
    // pressed before, is set to 0.
    std::vector<std::pair<Ref<Button>, int>> counts;
    for (const Finger& f : _fingers) {
        Button* b = f.Pressed.Get();
        // A finger that slid off keeps its button, so sliding back shows it pressed again.
        if (!b || _tree.HitTest(f.Position).Target != b) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == b; });
        if (it == counts.end()) counts.push_back({b, 1});
        else ++it->second;
    }
    for (const Ref<Button>& r : _pressed) {
        Button* b = r.Get();
        bool still = std::any_of(counts.begin(), counts.end(), [&](auto& c) { return c.first == b; });
        if (b && !still) b->SetPressedCount(0);
    }
    _pressed.clear();
    for (auto& [r, n] : counts) {
        r->SetPressedCount(n);
        _pressed.push_back(r);
    }
}

bool UiSystem::EnsureRenderer(Engine& engine) {
    // The UI's buffers and glyph atlas speak GL; on the null device there is nothing to draw into.
    if (!_render || _render->Device().Api() != GraphicsApi::OpenGl) return false;
    if (_renderer && _glGen == GlContext::Generation()) return true;
    // A failure is remembered for the current context generation, so the shaders are not retried
    // and the error not logged every frame. A new context gets another try.
    if (_rendererFailed && _glGen == GlContext::Generation()) return false;
    _renderer.reset();
    _glGen = GlContext::Generation();
    auto r =
        UiRenderer::Create(*_render, _def.ShaderDir.empty() ? engine.GetAssets().Root() / "shaders" : _def.ShaderDir);
    if (!r) {
        Log::Error("UI: " + r.GetError().Message + "; the user interface is not drawn");
        _rendererFailed = true;
        return false;
    }
    _rendererFailed = false;
    _renderer = std::move(r.Value());
    return true;
}

void UiSystem::RenderModelViews() {
    for (const UiCanvasSnapshot& c : _tree.Canvases()) {
        for (const UiElement& e : c.Elements) {
            auto* view = e.Object->GetComponent<UiModelView>();
            if (!view) continue;
            // Element size in screen pixels: a 200 by 100 element, unrotated, on a canvas at scale
            // 1.5 gives 300 by 150.
            UiRect bounds = Bounds(Scale2(Vec2(c.Scale)) * e.Place.ToCanvas, e.Place.Rect);
            // Scale applies to screen canvases only, so a world canvas uses its size in canvas
            // units as the pixel count.
            if (c.Root->RenderMode == CanvasRenderMode::World) bounds = Bounds(e.Place.ToCanvas, e.Place.Rect);
            // A tiny or collapsed element would round to 0, so each side is kept at 1 or more.
            IVec2 pixels = glm::max(IVec2(glm::round(bounds.Size())), IVec2(1));
            view->RenderOffscreen(*_render, pixels);
        }
    }
}

// Needs no GL context. The returned list is the member itself, refilled by the next call and by
// OnRender.
const std::vector<UiMesh>& UiSystem::BuildMeshes(Engine& engine, IVec2 screen) {
    _tree.Build(engine, screen);
    FillMeshes(engine);
    return _meshes;
}

void UiSystem::FillMeshes(Engine& engine) {
    // The list only grows, and mesh i belongs to canvas i. With five meshes and three canvases,
    // the last two are cleared below so no old content remains.
    if (_meshes.size() < _tree.Canvases().size()) _meshes.resize(_tree.Canvases().size());
    auto textureName = [](Texture& t) { return t.GlName(); };
    // Off OpenGL, textures are never asked for a GL name; 0 stands in and the meshes can still be
    // built.
    auto noTexture = [](Texture&) { return 0u; };
    const bool gl = _render && _render->Device().Api() == GraphicsApi::OpenGl;
    for (size_t i = 0; i < _tree.Canvases().size(); ++i) {
        UiMesh& mesh = _meshes[i];
        mesh.Clear();
        for (const UiElement& e : _tree.Canvases()[i].Elements) {
            for (Graphic* g : e.Object->GetComponents<Graphic>()) {
                UiDrawContext ctx{mesh, _atlas, e.Place,
                                  gl ? std::function<unsigned(Texture&)>(textureName) : noTexture};
                engine.Guard(*g, "UI draw", [&] { g->Append(ctx); });
            }
        }
    }
    for (size_t i = _tree.Canvases().size(); i < _meshes.size(); ++i) _meshes[i].Clear();
    // The focus is settled on this tree first, and the ring is added after every Graphic has been
    // appended.
    _focus.Settle(_tree);
    _focus.AppendRing(_tree, _meshes);
}

void UiSystem::OnRender(Engine& engine) {
    // Cleared before the early returns, so a frame that draws nothing reports zeros.
    _stats = {};
    if (!EnsureRenderer(engine)) return;
    const IVec2 screen = engine.ScreenSize();
    _tree.Build(engine, screen);
    if (_tree.Canvases().empty()) return;
    // Offscreen views first; then every mesh, so new glyphs enter the atlas before it is uploaded.
    RenderModelViews();
    FillMeshes(engine);

    // At least 1 by 1, as the aspect ratio and the projection below divide by these sizes.
    const IVec2 fb = glm::max(_render->FramebufferSize(), IVec2(1));
    const Mat4 pixels = glm::ortho(0.0f, float(fb.x), 0.0f, float(fb.y), -1.0f, 1.0f);
    Camera* camera = _render->MainCamera();
    // World canvases first, into the scene as it was drawn (they meet its depth: world text
    // hides behind nearer scene objects, even in a scene drawn at less than full size);
    // then the screen canvases over the finished scene, at full resolution.
    for (const bool worldPass : {true, false}) {
        if (worldPass) {
            _render->BeginWorldOverlay();
            // Called in the first pass only: both passes share one atlas upload, and rewinding the
            // pool again would refill buffers the world canvases have just used.
            _renderer->BeginFrame(_atlas, !_render->SrgbFramebuffer());
        } else {
            _render->BeginOverlay();
        }
        for (size_t i = 0; i < _tree.Canvases().size(); ++i) {
            const UiCanvasSnapshot& c = _tree.Canvases()[i];
            const UiMesh& mesh = _meshes[i];
            const bool world = c.Root->RenderMode == CanvasRenderMode::World;
            if (world != worldPass || mesh.Empty()) continue;
            Mat4 transform;
            if (world) {
                // Without a main camera world canvases are skipped, while screen canvases still
                // draw.
                if (!camera) continue;
                float aspect = float(fb.x) / float(fb.y);
                // Read from right to left: canvas units to world, world to view, view to clip
                // space.
                transform = camera->ProjectionMatrix(aspect) * camera->ViewMatrix() * c.Root->WorldMatrix();
            } else {
                // The scale applies first: at scale 2, canvas point (100, 50) becomes pixel (200,
                // 100), which the projection then maps to clip space with y up.
                transform = glm::scale(pixels, Vec3(c.Scale, c.Scale, 1.0f));
            }
            _stats.DrawCalls += _renderer->Draw(mesh, transform, world);
            // A quad is two triangles, six indices, so 600 indices count as 100 quads.
            _stats.Quads += int(mesh.Indices().size() / 6);
            ++_stats.Canvases;
        }
    }
}

} // namespace bw
