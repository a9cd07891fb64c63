/*
 * Draws the enlisted mesh renderers into the window each frame, and on request into offscreen
 * targets and PNG files. OnAnimate steps the animators; OnRender picks a camera, makes sure the GL
 * objects exist and feeds renderers to Renderer3D between Begin and Draw; BeginOverlay sets up
 * state for drawing on top, and FinishFrame reads the picture back. The GL objects belong to one
 * context generation, and EnsureGl rebuilds them when it changes. _srgbFramebuffer decides whether
 * GL or the shaders encode window colours to sRGB.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <unordered_set>

#include "platform/render/Gl.h"

#include "platform/core/Engine.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/DrawOffset.h"
#include "platform/render/FrameCapture.h"
#include "platform/render/GlContext.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Renderer3D.h"
#include "platform/render/Screenshot.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Texture.h"

namespace bw {

namespace {

// Order matters for cameras and lights (the first found wins a tie): keep it.
template <class T>
void RemoveKeepingOrder(std::vector<Ref<T>>& list, T* c) {
    std::erase_if(list, [c](const Ref<T>& r) { return r.Get() == c; });
}

// Renderers and animators are many and unordered: swap the last one in.
template <class T>
void RemoveFast(std::vector<Ref<T>>& list, T* c) {
    // Removing B from A, B, C, D leaves A, D, C. Only the first match goes, and a component that
    // is not in the list changes nothing.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Get() == c) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
}

template <class T>
void Compact(std::vector<Ref<T>>& list) {
    std::erase_if(list, [](const Ref<T>& r) { return r.Empty(); });
}

} // namespace

Quat LookRotation(Vec3 forward, Vec3 up) {
    // Normalising a vector this short would divide by nearly zero, so no direction means no
    // rotation.
    if (glm::length(forward) < 1e-6f) return Quat(1, 0, 0, 0);
    Vec3 f = glm::normalize(forward);
    // With up almost parallel to forward the cross product below would vanish. Looking straight
    // up, f.y is 1, so +Z takes over as up; for a steep up vector along another axis +Y does.
    if (std::fabs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    // The camera looks along its -Z, so -Z maps onto forward.
    Vec3 z = -f;
    Vec3 x = glm::normalize(glm::cross(up, z));
    Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

RenderSystem::RenderSystem(RenderDef def) : _def(std::move(def)) {}

RenderSystem::~RenderSystem() {
    // Users go before what they use: the renderer was built with a reference to the shader
    // library, so the library is released last.
    _capture.reset();
    _renderer.reset();
    _shaders.reset();
}

// A renderer left over from an earlier context does not count: its generation must be owned too.
bool RenderSystem::HasGl() const { return _renderer && GlContext::Owns(_glGen); }

Camera* RenderSystem::MainCamera() const { return _mainCamera.Get(); }

void RenderSystem::Enlist(MeshRenderer* r) { _renderers.emplace_back(r); }
void RenderSystem::Delist(MeshRenderer* r) { RemoveFast(_renderers, r); }
void RenderSystem::Enlist(Camera* c) { _cameras.emplace_back(c); }
void RenderSystem::Delist(Camera* c) { RemoveKeepingOrder(_cameras, c); }
void RenderSystem::Enlist(Light* l) { _lights.emplace_back(l); }
void RenderSystem::Delist(Light* l) { RemoveKeepingOrder(_lights, l); }
void RenderSystem::Enlist(Animator* a) { _animators.emplace_back(a); }
void RenderSystem::Delist(Animator* a) { RemoveFast(_animators, a); }
void RenderSystem::Enlist(DrawOffset* d) { _offsets.emplace_back(d); }
void RenderSystem::Delist(DrawOffset* d) { RemoveFast(_offsets, d); }

// Gathers the active, non-zero offsets once per frame, so that DrawMatrix usually has nothing to
// loop over. The entries hold plain object pointers, which is why OnRender clears them as soon as
// the renderers are added.
void RenderSystem::CollectShifts() {
    _shifts.clear();
    for (const Ref<DrawOffset>& ref : _offsets) {
        const DrawOffset* d = ref.Get();
        if (!d || !d->IsActive()) continue;
        const GameObject* target = d->TargetObject();
        const Vec3 by = d->Offset();
        if (target && by != Vec3(0.0f)) _shifts.push_back({target, by});
    }
}

// Adds up the offsets aimed at the object or at any of its parents: (0, 1, 0) on the parent and
// (0, 0.5, 0) on the object give (0, 1.5, 0). It reads _offsets and not _shifts, which are empty
// outside OnRender's draw loop.
Vec3 RenderSystem::DrawOffsetOf(const GameObject& object) const {
    Vec3 sum(0.0f);
    for (const Ref<DrawOffset>& ref : _offsets) {
        const DrawOffset* d = ref.Get();
        if (!d || !d->IsActive() || !d->TargetObject()) continue;
        for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
            if (t->GetGameObject() == d->TargetObject()) sum += d->Offset();
    }
    return sum;
}

// Needs CollectShifts to have run for this frame. A shift is added to the translation column, so
// it moves the object in world space whatever its rotation or scale, and a shift on a parent moves
// its children too.
Mat4 RenderSystem::DrawMatrix(const GameObject& object) const {
    Mat4 world = object.GetTransform().WorldMatrix();
    // Offsets are rare and brief (a kick): without one this is the plain placement.
    for (const Shift& s : _shifts)
        for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
            if (t->GetGameObject() == s.Target) world[3] += Vec4(s.By, 0.0f);
    return world;
}

void RenderSystem::ScanExisting(Engine& engine) {
    // Components created before this system was added never enlisted; pick them up once.
    _scanned = true;
    // Slots already listed, shared by all five lists, so a component that enlisted itself is not
    // added a second time.
    std::unordered_set<uint32_t> known;
    auto add = [&known]<class T>(std::vector<Ref<T>>& list, T* c) {
        // A MeshRenderer not yet created enlists itself in OnCreate; adding it here too would list
        // it twice.
        if (!c || !c->Created()) return;
        if (known.insert(c->SlotIndex()).second) list.emplace_back(c);
    };
    for (auto& r : _renderers) known.insert(r.Slot());
    for (auto& r : _cameras) known.insert(r.Slot());
    for (auto& r : _lights) known.insert(r.Slot());
    for (auto& r : _animators) known.insert(r.Slot());
    for (auto& r : _offsets) known.insert(r.Slot());
    engine.ForEachObject(
        [&](GameObject& o) {
            for (int i = 0; i < o.ComponentCount(); ++i) {
                Component* c = o.GetComponentAt(i);
                if (auto* r = dynamic_cast<MeshRenderer*>(c)) add(_renderers, r);
                else if (auto* cam = dynamic_cast<Camera*>(c)) add(_cameras, cam);
                else if (auto* l = dynamic_cast<Light*>(c)) add(_lights, l);
                else if (auto* a = dynamic_cast<Animator*>(c)) add(_animators, a);
                else if (auto* d = dynamic_cast<DrawOffset*>(c)) add(_offsets, d);
            }
        },
        false);
}

void RenderSystem::OnAnimate(Engine& engine, float dt) {
    // ScanExisting sets the flag, so whichever of OnAnimate and OnRender runs first does the scan.
    if (!_scanned) ScanExisting(engine);
    // A handle copy: a step may not change the list, but stay safe if it ever does.
    for (size_t i = 0; i < _animators.size(); ++i) {
        Animator* a = _animators[i].Get();
        if (!a || !a->IsActive()) continue;
        engine.Guard(*a, "Animator", [a, dt] { a->Step(dt); });
    }
}

// The highest Depth wins. The strict comparison keeps the earlier camera on a tie: depths 0, 5, 5
// pick the second. With no active camera the handle becomes empty.
void RenderSystem::PickCamera() {
    Camera* best = nullptr;
    for (const Ref<Camera>& r : _cameras) {
        Camera* c = r.Get();
        if (!c || !c->IsActive()) continue;
        if (!best || c->Depth > best->Depth) best = c;
    }
    _mainCamera = best;
}

// The first active light in the list alone lights the view; later ones are ignored. Its direction
// is negated, as shading wants the way towards the light.
ViewLighting RenderSystem::Lighting() const {
    ViewLighting l;
    for (const Ref<Light>& r : _lights) {
        Light* light = r.Get();
        if (!light || !light->IsActive()) continue;
        l.ToLight = -light->Direction();
        // Converted to linear before scaling, since intensity is a factor on light, not on encoded
        // values. A negative intensity counts as zero.
        l.LightColor = Vec3(SrgbToLinear(light->LightColor)) * std::max(light->Intensity, 0.0f);
        l.Ambient = Vec3(SrgbToLinear(light->AmbientColor));
        return l;
    }
    // With no active light, a fixed white light from above and a dim ambient colour keep meshes
    // visible.
    l.ToLight = glm::normalize(Vec3(0.35f, 0.8f, 0.5f));
    l.LightColor = Vec3(1.0f);
    l.Ambient = Vec3(SrgbToLinear(Color(0.35f, 0.35f, 0.4f, 1)));
    return l;
}

// Draws over a pixel of the back buffer and changes the viewport and clear colour, which OnRender
// sets again before its own clear.
void RenderSystem::DetectSrgbFramebuffer() {
    // Clear with sRGB writes on to the linear value of sRGB 0.5 and read it back:
    // 128 means GL encodes (an sRGB visual), about 55 means it writes linear values.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SetSrgbWrites(true);
    glViewport(0, 0, 1, 1);
    glClearColor(SrgbToLinear(0.5f), SrgbToLinear(0.5f), SrgbToLinear(0.5f), 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // 100 lies well between the two expected readings, so rounding cannot tip the result.
    _srgbFramebuffer = px[0] > 100;
    if (!_srgbFramebuffer) Log::Info("render: the window has no sRGB framebuffer; shaders encode sRGB themselves");
}

// Does the GPU work while assets load, so that the first draw need not. Without a context nothing
// happens here, and a mesh is uploaded when first needed. EnsureGl must come first: it creates
// _shaders and settles _srgbFramebuffer, which selects the shader variant asked for below.
void RenderSystem::OnAssetPreloaded(Engine& engine, Asset& asset) {
    if (!EnsureGl(engine)) return;
    if (auto* mesh = dynamic_cast<Mesh*>(&asset)) mesh->Upload();
    else if (auto* texture = dynamic_cast<Texture*>(&asset)) texture->GlName();
    else if (auto* material = dynamic_cast<Material*>(&asset)) _shaders->Get(material->Shader(), !_srgbFramebuffer);
}

// Returns true when the GL objects match the current context, building them if needed. The usual
// case ends at the generation check, so calling it every frame costs little.
bool RenderSystem::EnsureGl(Engine& engine) {
    if (!engine.GetBackend().HasWindow() || !GlContext::Live()) return false;
    if (_renderer && _glGen == GlContext::Generation()) return true;
    // A new context: GPU objects of an earlier one are gone with it.
    _capture.reset();
    _renderer.reset();
    _shaders.reset();
    std::filesystem::path dir = _def.ShaderDir.empty() ? engine.GetAssets().Root() / "shaders" : _def.ShaderDir;
    _glGen = GlContext::Generation();
    _shaders = std::make_unique<ShaderLibrary>(dir);
    _renderer = std::make_unique<Renderer3D>(*_shaders);
    _capture = std::make_unique<FrameCapture>();
    // The callbacks are kept in this class, so a capture set up before the window existed, or
    // under an earlier context, carries on with the new object.
    _capture->Set(_wants, _submit, _captureWidth, _captureBuffer);
    DetectSrgbFramebuffer();
    float detail = _def.DetailScale;
    // A positive scale from the definition wins. Otherwise the driver's name decides: software
    // rasterisers get 1, anything else 4, including a driver that returns no name.
    if (detail <= 0) {
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::string renderer = name ? name : "";
        bool software = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
                        renderer.find("SWR") != std::string::npos;
        detail = software ? 1.0f : 4.0f;
    }
    _renderer->SetDetailScale(detail);
    return true;
}

void RenderSystem::OnRender(Engine& engine) {
    if (!_scanned) ScanExisting(engine);
    _framebufferSize = engine.ScreenSize();
    _stats = {};
    // Done before the GL check, so MainCamera and the screen size are up to date even when nothing
    // can be drawn.
    PickCamera();
    if (!EnsureGl(engine)) return;

    // A window of size zero counts as 1 by 1, which keeps the aspect ratio below from dividing by
    // zero.
    const IVec2 size = glm::max(_framebufferSize, IVec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    // glClear obeys the scissor box and the write masks, and BeginOverlay leaves depth writes off.
    // Without these resets the depth of the previous frame would survive the clear.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const bool encode = !_srgbFramebuffer;
    SetSrgbWrites(_srgbFramebuffer);

    Camera* cam = _mainCamera.Get();
    Color clear = cam ? cam->ClearColor : Color(0, 0, 0, 1);
    // A clear passes through no shader. If GL encodes, it needs the linear value: 0.5 goes in as
    // about 0.214 and comes out as 0.5 again. Otherwise the sRGB value is written as it is.
    Color c = encode ? clear : SrgbToLinear(clear);
    glClearColor(c.r, c.g, c.b, 1);
    SetClearDepth(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a camera the frame is just cleared to black.
    if (!cam) return;

    const float aspect = float(size.x) / float(size.y);
    const Transform& t = cam->GetTransform();
    ViewSetup view{cam->ViewMatrix(), cam->ProjectionMatrix(aspect), t.Position(), cam->LayerMask(), encode, size.y};
    _renderer->Begin(view, Lighting());
    CollectShifts();
    bool dead = false;
    for (const Ref<MeshRenderer>& ref : _renderers) {
        MeshRenderer* r = ref.Get();
        if (!r) {
            // Only noted here, because erasing during the loop would invalidate its iterators;
            // Compact runs after the draw.
            dead = true;
            continue;
        }
        if (!r->Enabled || !r->IsActive()) continue;
        GameObject* o = r->GetGameObject();
        _renderer->Add(*r, DrawMatrix(*o), o->Layer);
    }
    _shifts.clear();
    Renderer3D::Background bg{clear, cam->GradientTop};
    // The gradient background is drawn only if its top colour has some alpha; otherwise the plain
    // clear stays.
    _renderer->Draw(_stats, cam->GradientTop.a > 0 ? &bg : nullptr);
    if (dead) Compact(_renderers);
}

// Call it after OnRender and before drawing flat content over the scene: depth testing, depth
// writes and culling go off, so draw order alone decides what is on top.
void RenderSystem::BeginOverlay() {
    if (!HasGl()) return;
    const IVec2 size = glm::max(_framebufferSize, IVec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1
    // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    SetSrgbWrites(_srgbFramebuffer);
}

// Asks ActiveSelf at each level on the way down, so parents above the first object play no part,
// and an inactive object takes its children with it. Placements come without draw offsets.
void RenderSystem::AddSubtree(GameObject& object) {
    if (!object.ActiveSelf()) return;
    std::vector<MeshRenderer*> renderers = object.GetComponents<MeshRenderer>();
    if (!renderers.empty()) {
        Mat4 world = object.GetTransform().WorldMatrix();
        for (MeshRenderer* r : renderers) _renderer->Add(*r, world, object.Layer);
    }
    for (int i = 0; i < object.ChildCount(); ++i) AddSubtree(*object.Child(i));
}

// Draws one view into the target and then returns to the window's framebuffer. It relies on the GL
// objects OnRender or a preload has made and does nothing without them, or if the target cannot be
// bound.
void RenderSystem::RenderView(const ViewDef& view, RenderTarget& target) {
    if (!HasGl()) return;
    if (!target.Bind()) return;
    SetSrgbWrites(true); // targets are sRGB textures
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (view.Clear) {
        Color c = SrgbToLinear(view.ClearColor);
        glClearColor(c.r, c.g, c.b, c.a);
        SetClearDepth(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const IVec2 size = target.Size();
    const float aspect = float(size.x) / float(size.y);
    // Both projections divide by far minus near, and a perspective one needs near above zero. Near
    // 0 and Far 0 become 0.001 and 0.011.
    float nearZ = std::max(view.Near, 0.001f);
    float farZ = std::max(view.Far, nearZ + 0.01f);
    // OrthographicSize is half the visible height: 2 at aspect 1.5 shows 6 by 4 units. Zero or
    // less selects perspective, with the vertical angle in degrees kept between 1 and 179.
    Mat4 proj = view.OrthographicSize > 0
                    ? glm::ortho(-view.OrthographicSize * aspect, view.OrthographicSize * aspect, -view.OrthographicSize,
                                 view.OrthographicSize, nearZ, farZ)
                    : glm::perspective(glm::radians(glm::clamp(view.FieldOfView, 1.0f, 179.0f)), aspect, nearZ, farZ);
    // The view matrix is the inverse of the camera's placement. The rotation is normalised first,
    // since a quaternion that is not of unit length would distort the view.
    Mat4 viewM = glm::inverse(glm::translate(Mat4(1.0f), view.Position) * glm::mat4_cast(glm::normalize(view.Rotation)));
    // Offscreen views (a 3D preview in the UI) show an object on its own: no rims around it.
    _renderer->Begin({viewM, proj, view.Position, view.LayerMask, false, size.y, false}, Lighting());
    if (view.Root) {
        AddSubtree(*view.Root);
    } else {
        // Empty handles are skipped but left in the list; OnRender removes them.
        for (const Ref<MeshRenderer>& ref : _renderers) {
            MeshRenderer* r = ref.Get();
            if (!r || !r->Enabled || !r->IsActive()) continue;
            GameObject* o = r->GetGameObject();
            _renderer->Add(*r, o->GetTransform().WorldMatrix(), o->Layer);
        }
    }
    // Counted apart, so that _stats goes on describing the window's frame alone.
    RenderStats stats;
    _renderer->Draw(stats);
    const IVec2 fb = glm::max(_framebufferSize, IVec2(1));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fb.x, fb.y);
    // Writes were switched on for the target. A window with an sRGB framebuffer wants them on as
    // well, so only the other kind needs them off again.
    if (!_srgbFramebuffer) SetSrgbWrites(false);
}

Result<std::shared_ptr<ShaderProgram>> RenderSystem::CompileShader(const std::string& name,
                                                                   const std::string& vertexSource,
                                                                   const std::string& fragmentSource) {
    return CompileProgram(name, vertexSource, fragmentSource);
}

// Stored as well as passed on: the copies serve a FrameCapture that EnsureGl creates later.
void RenderSystem::SetFrameCapture(CaptureWants wants, CaptureSubmit submit, int width, CaptureBuffer buffer) {
    _wants = std::move(wants);
    _submit = std::move(submit);
    _captureWidth = width;
    _captureBuffer = std::move(buffer);
    if (_capture) _capture->Set(_wants, _submit, _captureWidth, _captureBuffer);
}

// Queues the file for FinishFrame, when the frame is complete. Without a context it fails at once,
// through done if given and otherwise in the log.
void RenderSystem::RequestScreenshot(std::filesystem::path file, std::function<void(Result<void>)> done) {
    if (!GlContext::Live()) {
        Result<void> r = MakeError(ErrorCode::Unavailable, file.string() + ": no window to take a screenshot of");
        if (done) done(r);
        else Log::Error(r.GetError().Message);
        return;
    }
    _screenshots.push_back({std::move(file), std::move(done)});
}

// Reads the back buffer, so it must run after drawing and before the window swaps buffers, which
// leaves that content undefined.
Result<void> RenderSystem::SaveScreenshot(const std::filesystem::path& file) {
    if (!HasGl()) return MakeError(ErrorCode::Unavailable, file.string() + ": no window to take a screenshot of");
    const IVec2 size = _framebufferSize;
    if (size.x <= 0 || size.y <= 0) return MakeError(ErrorCode::Unavailable, file.string() + ": the window has no size");
    std::vector<uint8_t> px(size_t(size.x) * size_t(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up; PNG rows top-down. The window is opaque.
    const size_t row = size_t(size.x) * 4;
    std::vector<uint8_t> flipped(px.size());
    // With a height of 3, output row 0 comes from row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < size.y; ++y)
        std::copy_n(&px[size_t(size.y - 1 - y) * row], row, &flipped[size_t(y) * row]);
    // Every fourth byte from index 3 on is a pixel's alpha; blending may have left it at any
    // value.
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return WritePngFile(file, size.x, size.y, flipped);
}

int RenderSystem::CapturedFrames() const { return _capture ? _capture->Captured() : 0; }
double RenderSystem::CaptureSeconds() const { return _capture ? _capture->Seconds() : 0.0; }

void RenderSystem::FinishFrame(Engine& engine) {
    if (!HasGl()) {
        // Requests fail here instead of waiting, so each callback still gets its answer.
        for (ScreenshotRequest& r : _screenshots) {
            Result<void> res = MakeError(ErrorCode::Unavailable, r.File.string() + ": no frame was drawn");
            if (r.Done) r.Done(res);
        }
        _screenshots.clear();
        return;
    }
    // Taken out of the member first, so a callback may request another screenshot without changing
    // the list being looped over; that one waits for the next FinishFrame.
    std::vector<ScreenshotRequest> requests = std::move(_screenshots);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    _screenshots.clear();
    for (ScreenshotRequest& r : requests) {
        Result<void> res = SaveScreenshot(r.File);
        if (!res) Log::Error(res.GetError().Message);
        else Log::Info("screenshot written to " + r.File.string());
        if (r.Done) r.Done(res);
    }
    // HasGl also vouches for _capture, because EnsureGl creates it along with _renderer.
    _capture->AfterFrame(_framebufferSize, engine.GetTime().RealClock);
}

} // namespace bw
