/*
 * Keeps lists of render components and turns them into calls on the RenderDevice. Components join
 * and leave through Enlist and Delist, and a one-time scan picks up those created earlier.
 * OnRender picks the camera, feeds frame time to the scale governor, opens a scaled scene target
 * or the default framebuffer, and queues the active renderers. World overlays must come before
 * BeginOverlay, because that call resolves the scaled scene. FinishFrame resolves it if nothing
 * else has, then serves screenshots and capture. These later steps rely on the framebuffer size
 * stored by OnRender.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/Engine.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/DrawOffset.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Screenshot.h"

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
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Get() == c) {
            // When the match is already the last entry this assigns it to itself, and the pop
            // still removes the right one.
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

// Builds an orthonormal basis from forward and up. A forward of almost no length gives the
// identity rotation. An up nearly parallel to forward would make the cross product vanish, so
// another axis replaces it: looking along (0,-1,0) with up (0,1,0) switches up to (0,0,1), giving
// x = (-1,0,0) and y = (0,0,1).
Quat LookRotation(Vec3 forward, Vec3 up) {
    if (glm::length(forward) < 1e-6f) return Quat(1, 0, 0, 0);
    Vec3 f = glm::normalize(forward);
    if (std::fabs(glm::dot(f, glm::normalize(up))) > 0.9999f)
        up = std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    // The camera looks along its -Z, so -Z maps onto forward.
    Vec3 z = -f;
    Vec3 x = glm::normalize(glm::cross(up, z));
    Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// The scale governor is built from _def, not from the moved-from parameter, so _def must be
// declared before _scale. If the backend has no device, _device keeps its initial value, which has
// to be usable because later calls dereference it unchecked.
RenderSystem::RenderSystem(Engine& engine, RenderDef def)
    : _def(std::move(def)), _scale(RenderScaleDef{.Pinned = _def.RenderScale}) {
    if (RenderDevice* device = engine.GetBackend().GetRenderDevice()) _device = device;
}

RenderSystem::~RenderSystem() {
    // The backend's device outlives this system: it must not call back into the capture's owners.
    _device->SetFrameCapture({}, {}, 0, {});
}

Camera* RenderSystem::MainCamera() const { return _mainCamera.Get(); }

// Enlisting appends without looking for duplicates; ScanExisting does its own check by slot.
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

// Gathers the active, non-zero offsets once so that DrawMatrix need not query each DrawOffset for
// each renderer. The entries hold raw object pointers, so OnRender clears them as soon as its list
// is gathered.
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

// Reads the offsets directly, so it also works outside OnRender, when _shifts is empty. An offset
// counts if its target is the object or one of its ancestors, and they add up: (0,0.1,0) on the
// object and (0.2,0,0) on its parent give (0.2,0.1,0).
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

Mat4 RenderSystem::DrawMatrix(const GameObject& object) const {
    // Column 3 of the matrix is the translation, so a shift moves the object along world axes,
    // unaffected by its rotation or scale. CollectShifts must have run first for offsets to show.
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
    // One set serves all five lists, so slot numbers must be distinct across component types. It
    // is seeded with what has already enlisted, which keeps the scan from adding a component
    // twice.
    std::unordered_set<uint32_t> known;
    auto add = [&known]<class T>(std::vector<Ref<T>>& list, T* c) {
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
    // OnAnimate and OnRender both check this, so whichever runs first does the scan.
    if (!_scanned) ScanExisting(engine);
    // A handle copy: a step may not change the list, but stay safe if it ever does.
    for (size_t i = 0; i < _animators.size(); ++i) {
        Animator* a = _animators[i].Get();
        if (!a || !a->IsActive()) continue;
        engine.Guard(*a, "Animator", [a, dt] { a->Step(dt); });
    }
}

// The strict comparison keeps the earlier camera on a tie: active cameras with depths 0, 5 and 5
// yield the second. With no active camera the result is null and OnRender just clears the screen.
void RenderSystem::PickCamera() {
    Camera* best = nullptr;
    for (const Ref<Camera>& r : _cameras) {
        Camera* c = r.Get();
        if (!c || !c->IsActive()) continue;
        if (!best || c->Depth > best->Depth) best = c;
    }
    _mainCamera = best;
}

// The first active light in enlist order supplies everything; later ones are ignored. Its
// direction is negated because shading wants the vector towards the light, and a negative
// intensity counts as zero. With no active light, a fixed white light from above is used.
ViewLighting RenderSystem::Lighting() const {
    ViewLighting l;
    for (const Ref<Light>& r : _lights) {
        Light* light = r.Get();
        if (!light || !light->IsActive()) continue;
        l.ToLight = -light->Direction();
        l.LightColor = Vec3(SrgbToLinear(light->LightColor)) * std::max(light->Intensity, 0.0f);
        l.Ambient = Vec3(SrgbToLinear(light->AmbientColor));
        return l;
    }
    l.ToLight = glm::normalize(Vec3(0.35f, 0.8f, 0.5f));
    l.LightColor = Vec3(1.0f);
    l.Ambient = Vec3(SrgbToLinear(Color(0.35f, 0.35f, 0.4f, 1)));
    return l;
}

void RenderSystem::OnAssetPreloaded(Engine& engine, Asset& asset) { Prepare(engine).Preload(asset); }

// An empty ShaderDir marks the setup as not yet built, so it is filled in once and then reused.
// Preloading comes through here too, so the device knows the shader folder before the first frame.
RenderDevice& RenderSystem::Prepare(Engine& engine) {
    if (_setup.ShaderDir.empty())
        _setup = {.ShaderDir = _def.ShaderDir.empty() ? engine.GetAssets().Root() / "shaders" : _def.ShaderDir,
                  .DetailScale = _def.DetailScale};
    _device->Prepare(_setup);
    return *_device;
}

void RenderSystem::OnRender(Engine& engine) {
    if (!_scanned) ScanExisting(engine);
    _framebufferSize = engine.ScreenSize();
    _stats = {};
    PickCamera();
    RenderDevice& device = Prepare(engine);
    // The null device draws nothing, so its frame times say nothing about render scale. Without a
    // target frame rate, 60 is assumed, a period of about 16.7 ms.
    if (device.Api() != GraphicsApi::None) {
        const Time& time = engine.GetTime();
        _scale.OnFrame(time.UnscaledDeltaTime, 1.0 / (time.TargetFrameRate > 0 ? time.TargetFrameRate : 60));
    }

    Camera* cam = _mainCamera.Get();
    const Color clear = cam ? cam->ClearColor : Color(0, 0, 0, 1);
    // At least one pixel per side keeps the aspect ratio below from dividing by zero when the
    // window has no size.
    const IVec2 full = glm::max(_framebufferSize, IVec2(1));
    _sceneSize = full;
    _sceneToResolve = false;
    if (cam && _scale.Scale() < 1.0f) {
        // For example, 1920x1080 at scale 0.75 becomes 1440x810. A tiny window can round back to
        // its full size, and then the extra target is skipped.
        const IVec2 scaled = glm::max(IVec2(glm::round(Vec2(full) * _scale.Scale())), IVec2(1));
        if (scaled != full && device.BeginScene(scaled, clear)) {
            _sceneSize = scaled;
            _sceneToResolve = true;
        }
    }
    // Also reached when the device refuses a scene target, so the frame falls back to full
    // resolution.
    if (!_sceneToResolve) device.BeginFrame(_framebufferSize, clear);
    if (!cam) return;

    // Taken from the full size, so rounding the scaled target does not alter the projection.
    const float aspect = float(full.x) / float(full.y);
    const Transform& t = cam->GetTransform();
    // Mesh detail follows the size on the screen, not in the scene's target: a scene drawn
    // smaller is softer when scaled up, never blockier at its silhouettes.
    ViewSetup view{cam->ViewMatrix(), cam->ProjectionMatrix(aspect), t.Position(),
                   cam->LayerMask(),  !device.SrgbFramebuffer(),     full.y};
    if (!device.BeginView(view, Lighting())) return;
    CollectShifts();
    bool dead = false;
    for (const Ref<MeshRenderer>& ref : _renderers) {
        MeshRenderer* r = ref.Get();
        if (!r) {
            dead = true;
            continue;
        }
        if (!r->Enabled || !r->IsActive()) continue;
        GameObject* o = r->GetGameObject();
        device.Add(*r, DrawMatrix(*o), o->Layer);
    }
    _shifts.clear();
    Renderer3D::Background bg{clear, cam->GradientTop};
    // A gradient with zero alpha means no background pass: the clear colour set at the start stays
    // visible.
    device.DrawView(_stats, cam->GradientTop.a > 0 ? &bg : nullptr);
    // Compaction waits until the loop is over, since erasing during it would invalidate the
    // iteration.
    if (dead) Compact(_renderers);
}

bool RenderSystem::SrgbFramebuffer() const { return _device->SrgbFramebuffer(); }

// The flag drops before the device call, so BeginOverlay and FinishFrame can both ask and the
// scene is scaled up once per frame.
void RenderSystem::ResolveScene() {
    if (!_sceneToResolve) return;
    _sceneToResolve = false;
    _device->ResolveScene(_framebufferSize);
}

void RenderSystem::BeginOverlay() {
    ResolveScene();
    _device->BeginOverlay(_framebufferSize);
}

void RenderSystem::BeginWorldOverlay() {
    if (_sceneToResolve) _device->BeginSceneOverlay();
    else _device->BeginOverlay(_framebufferSize);
}

// Tests ActiveSelf rather than the state inherited from parents, so a preview root under an
// inactive parent still draws, while an inactive child cuts off its whole branch.
void RenderSystem::AddSubtree(GameObject& object) {
    if (!object.ActiveSelf()) return;
    std::vector<MeshRenderer*> renderers = object.GetComponents<MeshRenderer>();
    if (!renderers.empty()) {
        Mat4 world = object.GetTransform().WorldMatrix();
        for (MeshRenderer* r : renderers) _device->Add(*r, world, object.Layer);
    }
    for (int i = 0; i < object.ChildCount(); ++i) AddSubtree(*object.Child(i));
}

void RenderSystem::RenderView(const ViewDef& view, RenderTarget& target) {
    if (!_device->BeginTarget(target, view)) return;
    const IVec2 size = target.Size();
    const float aspect = float(size.x) / float(size.y);
    // The clamps keep near above zero and far beyond near, as the projections need.
    float nearZ = std::max(view.Near, 0.001f);
    float farZ = std::max(view.Far, nearZ + 0.01f);
    // OrthographicSize is half the view's height: 2 at an aspect of 1.5 shows an area 6 wide and 4
    // high. Zero or less selects perspective, with the angle held between 1 and 179 degrees.
    Mat4 proj = view.OrthographicSize > 0
                    ? glm::ortho(-view.OrthographicSize * aspect, view.OrthographicSize * aspect,
                                 -view.OrthographicSize, view.OrthographicSize, nearZ, farZ)
                    : glm::perspective(glm::radians(glm::clamp(view.FieldOfView, 1.0f, 179.0f)), aspect, nearZ, farZ);
    Mat4 viewM =
        glm::inverse(glm::translate(Mat4(1.0f), view.Position) * glm::mat4_cast(glm::normalize(view.Rotation)));
    // Offscreen views (a 3D preview in the UI) show an object on its own: no rims around it.
    _device->BeginView({viewM, proj, view.Position, view.LayerMask, false, size.y, false}, Lighting());
    // With a root, just its subtree is drawn; otherwise the active, enabled renderers are. Both
    // paths use the plain world matrix, so draw offsets do not show here.
    if (view.Root) {
        AddSubtree(*view.Root);
    } else {
        for (const Ref<MeshRenderer>& ref : _renderers) {
            MeshRenderer* r = ref.Get();
            if (!r || !r->Enabled || !r->IsActive()) continue;
            GameObject* o = r->GetGameObject();
            _device->Add(*r, o->GetTransform().WorldMatrix(), o->Layer);
        }
    }
    // Local stats keep offscreen views out of the frame's own figures.
    RenderStats stats;
    _device->DrawView(stats, nullptr);
    _device->EndTarget(_framebufferSize);
}

Result<std::shared_ptr<ShaderProgram>> RenderSystem::CompileShader(const std::string& name,
                                                                   const std::string& vertexSource,
                                                                   const std::string& fragmentSource) {
    return _device->CompileShader(name, vertexSource, fragmentSource);
}

void RenderSystem::SetFrameCapture(CaptureWants wants, CaptureSubmit submit, int width, CaptureBuffer buffer) {
    _device->SetFrameCapture(std::move(wants), std::move(submit), width, std::move(buffer));
}

// An unreadable framebuffer is reported at once, through done or else the log. Otherwise the
// request waits for FinishFrame, when the picture is complete.
void RenderSystem::RequestScreenshot(std::filesystem::path file, std::function<void(Result<void>)> done) {
    if (Result<void> r = _device->CanReadFramebuffer(file); !r) {
        if (done) done(r);
        else Log::Error(r.GetError().Message);
        return;
    }
    _screenshots.push_back({std::move(file), std::move(done)});
}

// Reads the default framebuffer, so a scaled scene must be resolved first, as FinishFrame does.
Result<void> RenderSystem::SaveScreenshot(const std::filesystem::path& file) {
    if (Result<void> r = _device->CanReadFramebuffer(file); !r) return r;
    const IVec2 size = _framebufferSize;
    if (size.x <= 0 || size.y <= 0)
        return MakeError(ErrorCode::Unavailable, file.string() + ": the window has no size");
    Result<std::vector<uint8_t>> read = _device->ReadFramebuffer(size, file);
    if (!read) return read.GetError();
    const std::vector<uint8_t>& px = read.Value();
    // GL rows run bottom-up; PNG rows top-down. The window is opaque.
    const size_t row = size_t(size.x) * 4;
    std::vector<uint8_t> flipped(px.size());
    // In an image 3 rows high, output row 0 comes from source row 2, and row 1 stays in place.
    for (int y = 0; y < size.y; ++y) std::copy_n(&px[size_t(size.y - 1 - y) * row], row, &flipped[size_t(y) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return WritePngFile(file, size.x, size.y, flipped);
}

int RenderSystem::CapturedFrames() const { return _device->CapturedFrames(); }
double RenderSystem::CaptureSeconds() const { return _device->CaptureSeconds(); }

void RenderSystem::FinishFrame(Engine& engine) {
    ResolveScene(); // a frame without UI
    // The queue is moved out first, so a callback that requests another screenshot adds to the
    // fresh list, served at the next FinishFrame, without disturbing this loop.
    std::vector<ScreenshotRequest> requests = std::move(_screenshots);
    _screenshots.clear();
    for (ScreenshotRequest& r : requests) {
        Result<void> res = SaveScreenshot(r.File);
        if (!res) Log::Error(res.GetError().Message);
        else Log::Info("screenshot written to " + r.File.string());
        if (r.Done) r.Done(res);
    }
    _device->AfterFrame(_framebufferSize, engine.GetTime().RealClock);
}

} // namespace bw
