/*
 * Shows a scene object inside the UI by moving it under an off-screen entry and drawing it into
 * that entry's image. Show finds or creates the entry; RenderOffscreen later sizes the image, lets
 * Frame place the camera around the object's meshes, renders, and passes the image on through
 * SetTarget. Entries hang under a container in the scene and not under a view, so two views of the
 * same object share one entry, with its camera and image, and the last to render sets both.
 */
#include "platform/ui/UiModelView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTarget.h"
#include "platform/ui/UiModelEntry.h"

namespace bw {

namespace {

// Accepts a null or unloaded scene, so FindContainer can pass the active scene without a test.
GameObject* FindRoot(Scene* scene, std::string_view name) {
    if (!scene || !scene->IsLoaded()) return nullptr;
    for (GameObject* root : scene->GetRootObjects())
        if (root->Name == name) return root;
    return nullptr;
}

bool IsAncestorOrSelf(const GameObject& ancestor, const GameObject* obj) {
    for (; obj; obj = obj->Parent())
        if (obj == &ancestor) return true;
    return false;
}

// World-space corners of the mesh bounds of every renderer drawn with obj.
void CollectCorners(const GameObject& obj, std::vector<Vec3>& out) {
    // An inactive object ends the walk for its whole branch, active children included.
    if (!obj.ActiveSelf()) return;
    for (MeshRenderer* r : obj.GetComponents<MeshRenderer>()) {
        if (!r->Enabled || !r->Mesh || r->Mesh->VertexCount() == 0) continue;
        Mat4 world = obj.GetTransform().WorldMatrix();
        Vec3 lo = r->Mesh->BoundsMin(), hi = r->Mesh->BoundsMax();
        // The bits of i pick the corner: 5 gives hi.x, lo.y, hi.z. All eight are transformed
        // because, under a rotation, the two extreme corners alone would not bound the box.
        for (int i = 0; i < 8; ++i) {
            Vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
            out.push_back(Vec3(world * Vec4(c, 1.0f)));
        }
    }
    for (int i = 0; i < obj.ChildCount(); ++i) CollectCorners(*obj.Child(i), out);
}

} // namespace

GameObject* UiModelView::FindContainer() {
    Engine& engine = Engine::Get();
    // A container in the active scene wins over one in another loaded scene.
    if (GameObject* c = FindRoot(engine.ActiveScene(), ContainerName)) return c;
    for (int i = 0; i < engine.SceneCount(); ++i)
        if (GameObject* c = FindRoot(engine.GetSceneAt(i), ContainerName)) return c;
    return nullptr;
}

UiModelEntry* UiModelView::Entry() const { return _entry.Get(); }

GameObject* UiModelView::Shown() const {
    UiModelEntry* entry = _entry.Get();
    return entry ? entry->Target.Get() : nullptr;
}

UiModelEntry* UiModelView::EntryFor(GameObject& target) {
    // An object already held by its own entry is reused as it stands, which also skips the checks
    // below. The Target test keeps some other child of a holder from being mistaken for the shown
    // object.
    if (GameObject* parent = target.Parent())
        if (auto* existing = parent->GetComponent<UiModelEntry>(); existing && existing->Target == &target)
            return existing;
    if (!target.InLoadedScene()) {
        Log::Warning("UiModelView on " + Name() + ": " + target.Name + " is not in a loaded scene; nothing shown");
        return nullptr;
    }
    // Showing moves the target under the container, so a target above the view would carry the
    // view away with it.
    if (IsAncestorOrSelf(target, GetGameObject())) {
        Log::Warning("UiModelView on " + Name() + ": cannot show " + target.Name + ", which holds the view itself");
        return nullptr;
    }
    Engine& engine = Engine::Get();
    GameObject* container = FindContainer();
    // Here the target would end up beneath its own descendant, a cycle in the hierarchy.
    if (container && IsAncestorOrSelf(target, container)) {
        Log::Warning("UiModelView on " + Name() + ": cannot show " + target.Name + ", which holds " + ContainerName);
        return nullptr;
    }
    // Created only after the checks have passed, so a refused target leaves no empty container
    // behind.
    if (!container) {
        container = engine.CreateObject(ContainerName);
        container->GetTransform().SetPosition(Vec3(0.0f, ContainerDepth, 0.0f));
    }
    // The lowest free place along the row of entries.
    std::vector<bool> used;
    for (int i = 0; i < container->ChildCount(); ++i) {
        // Turns a position back into its place number: children at 0 and at twice EntrySpacing
        // mark places 0 and 2, and the new entry takes 1.
        float x = container->Child(i)->GetTransform().LocalPosition().x / EntrySpacing;
        // Keeps a stray child far along the row from growing the vector without bound; a NaN fails
        // the test as well.
        if (x >= 0.0f && x < 4096.0f) {
            auto k = size_t(std::lround(x));
            if (k >= used.size()) used.resize(k + 1, false);
            used[k] = true;
        }
    }
    // When no place is free, find returns the end and the slot is the one after the last.
    size_t slot = size_t(std::find(used.begin(), used.end(), false) - used.begin());

    GameObject* holder = engine.CreateObject(EntryPrefix + target.Name, container);
    holder->GetTransform().SetLocalPosition(Vec3(float(slot) * EntrySpacing, 0.0f, 0.0f));
    auto* entry = holder->AddComponent<UiModelEntry>();
    entry->Target = &target;
    // Keep the placement it was given (its pose is the one the view shows).
    target.GetTransform().SetParent(&holder->GetTransform(), false);
    return entry;
}

// A null or refused target clears the view. The object shown before is not moved back: it stays
// under its entry.
void UiModelView::Show(GameObject* target) {
    UiModelEntry* entry = target ? EntryFor(*target) : nullptr;
    _entry = entry;
    SetTarget(entry ? entry->SharedOutput() : nullptr);
}

void UiModelView::OnUpdate() {
    // Shown is null when either the entry or its target has gone, so one test covers both.
    if (!Shown()) {
        _entry.Reset();
        SetTarget(nullptr);
    }
}

// The entry's Target must be alive, as it is dereferenced unchecked; RenderOffscreen tests it
// first.
void UiModelView::Frame(UiModelEntry& entry, float aspect) const {
    GameObject* target = entry.Target.Get();
    std::vector<Vec3> corners;
    CollectCorners(*target, corners);
    Vec3 centre = target->GetTransform().Position();
    if (corners.empty()) {
        // With no mesh to measure, two points one metre apart around the object's position still
        // give the camera a distance.
        for (float dx : {-0.5f, 0.5f}) corners.push_back(centre + Vec3(dx, 0.0f, 0.0f));
    } else {
        Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (Vec3 c : corners) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        centre = (lo + hi) * 0.5f;
    }
    Quat rotation = QuatFromEuler(ViewAngles);
    Vec3 forward = rotation * Vec3(0, 0, -1), right = rotation * Vec3(1, 0, 0), up = rotation * Vec3(0, 1, 0);
    float fov = glm::clamp(float(FieldOfView), 1.0f, 170.0f);
    float grow = 1.0f + float(Padding);
    // Padding narrows the angle used for fitting, not the one stored in the entry. A Padding of
    // 0.25 puts the tightest corner at 1/1.25, or 80 percent, of the way to the edge.
    float tanV = std::tan(glm::radians(fov) * 0.5f) / grow;
    // The floor on aspect keeps tanH above zero, since it is a divisor below.
    float tanH = tanV * std::max(aspect, 1e-3f);
    // The nearest camera distance along forward at which every corner is in view.
    float distance = 0.0f;
    for (Vec3 c : corners) {
        Vec3 p = c - centre;
        float along = glm::dot(p, forward);
        // A corner is in view when its sideways offset is at most (distance + along) * tanH,
        // solved here for distance. A corner 1 to the side and 0.5 nearer than the centre, with
        // tanH 0.25, needs 4 + 0.5 = 4.5.
        distance = std::max(distance, std::abs(glm::dot(p, right)) / tanH - along);
        distance = std::max(distance, std::abs(glm::dot(p, up)) / tanV - along);
    }
    float nearest = std::numeric_limits<float>::max(), farthest = 0.0f;
    for (Vec3 c : corners) {
        float depth = distance + glm::dot(c - centre, forward);
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    entry.CameraPosition = centre - forward * distance;
    entry.CameraRotation = rotation;
    entry.FieldOfView = fov;
    // Leaves room around the depths found: corners from 4 to 6 give planes at 2 and 9. The lower
    // limits keep Near above zero and Far beyond Near even for a flat or tiny object.
    entry.Near = std::max(nearest * 0.5f, 0.01f);
    entry.Far = std::max(farthest * 1.5f, entry.Near + 0.1f);
}

void UiModelView::RenderOffscreen(RenderSystem& render, IVec2 pixels) {
    UiModelEntry* entry = _entry.Get();
    GameObject* target = entry ? entry->Target.Get() : nullptr;
    if (!target) {
        SetTarget(nullptr);
        return;
    }
    const float scale = float(Resolution);
    // Written as a negated range so that NaN is caught too; the flag limits the warning to one per
    // view.
    if (!(scale > 0.0f && scale <= RenderScale::Max) && !_warnedScale) {
        // Set from code past what a file may hold: the target would only cost memory.
        Log::Warning("UiModelView on " + Name() + ": Resolution " + std::to_string(scale) +
                     " is out of range; the offscreen image is held to " + std::to_string(int(RenderScale::Max)) +
                     "x the element's pixels");
        _warnedScale = true;
    }
    IVec2 size = OffscreenSize(pixels, scale, render.FramebufferSize());
    RenderTarget& output = entry->Output();
    output.Resize(size);
    // Must follow Resize, because the aspect is read back from the image that will be drawn into.
    Frame(*entry, float(output.Size().x) / float(output.Size().y));
    ViewDef view{.Root = target,
                 .Position = entry->CameraPosition,
                 .Rotation = entry->CameraRotation,
                 .FieldOfView = entry->FieldOfView,
                 .Near = entry->Near,
                 .Far = entry->Far,
                 .ClearColor = ClearColor};
    render.RenderView(view, output);
    SetTarget(entry->SharedOutput());
}

IVec2 UiModelView::OffscreenSize(IVec2 pixels, float scale, IVec2 screen) {
    const float s = scale > 0.0f ? std::min(scale, RenderScale::Max) : 1.0f; // NaN and below 0: 1
    // An element larger than the screen is bounded by the screen on each axis; a screen without a
    // size sets no bound.
    const IVec2 bound = screen.x > 0 && screen.y > 0 ? glm::min(pixels, screen) : pixels;
    const IVec2 limit = glm::max(bound * int(RenderScale::Max), IVec2(1));
    // The cast drops fractions: 301 pixels at scale 0.5 become 150, and a result of 0 is raised to
    // 1 so that the image has a size and the aspect a divisor.
    return glm::clamp(IVec2(Vec2(pixels) * s), IVec2(1), limit);
}

// The registered names are plain strings, so renaming a member does not change the name it is
// registered under.
void UiModelView::Register() {
    Registry::Global()
        .Component<UiModelView>("UiModelView")
        .Base("RawImage")
        .Base("Graphic")
        .Field("Color", &UiModelView::Color)
        .Field("RaycastTarget", &UiModelView::RaycastTarget)
        .Field("UvRect", &UiModelView::UvRect)
        .Field("ViewAngles", &UiModelView::ViewAngles)
        .Field("FieldOfView", &UiModelView::FieldOfView)
        .Field("Padding", &UiModelView::Padding)
        .Field("ClearColor", &UiModelView::ClearColor)
        .Field("Resolution", &UiModelView::Resolution);
}

} // namespace bw
