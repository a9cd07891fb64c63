/*
 * Implements the scene tree: placement, parenting, activation and component attachment. Only local
 * placement is stored; world values are worked out on demand by walking up the parents, so moving
 * a parent needs no update of its children. Ownership sits in unique_ptr lists, and re-parenting
 * takes an object out of one owner and hands it to the next. Operations that can change whether an
 * object runs record its earlier state first, then pass it to the engine once the change is
 * complete.
 */
#include "platform/core/GameObject.h"

#include <cassert>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/Scene.h"

namespace bw {

// Transform

Mat4 Transform::LocalMatrix() const {
    // Scale applies first, then rotation, then translation. With position (1,0,0), scale 2 and no
    // rotation, the local point (1,0,0) lands at (3,0,0).
    Mat4 m = glm::translate(Mat4(1.0f), _localPosition);
    m *= glm::mat4_cast(_localRotation);
    m = glm::scale(m, _localScale);
    return m;
}

Mat4 Transform::WorldMatrix() const {
    Transform* p = Parent();
    return p ? p->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vec3 Transform::Position() const {
    Transform* p = Parent();
    return p ? Vec3(p->WorldMatrix() * Vec4(_localPosition, 1)) : _localPosition;
}

void Transform::SetPosition(Vec3 world) {
    Transform* p = Parent();
    // Stores the world point in the parent's space: under an unrotated, unscaled parent at
    // (10,0,0), world (12,0,0) is stored as (2,0,0).
    _localPosition = p ? Vec3(glm::inverse(p->WorldMatrix()) * Vec4(world, 1)) : world;
}

Quat Transform::Rotation() const {
    Transform* p = Parent();
    return p ? glm::normalize(p->Rotation() * _localRotation) : _localRotation;
}

void Transform::SetRotation(Quat world) {
    Transform* p = Parent();
    _localRotation = glm::normalize(p ? glm::inverse(p->Rotation()) * world : world);
}

Vec3 Transform::LossyScale() const {
    Transform* p = Parent();
    // Multiplies per axis and ignores rotation, so it is only approximate when a rotated object
    // sits under a parent scaled unevenly.
    return p ? p->LossyScale() * _localScale : _localScale;
}

Transform* Transform::Parent() const {
    GameObject* p = _owner->_parent;
    return p ? &p->GetTransform() : nullptr;
}

int Transform::ChildCount() const { return _owner->ChildCount(); }

Transform* Transform::GetChild(int index) const {
    assert(index >= 0 && index < ChildCount() && "Transform::GetChild: index out of range; check ChildCount() first");
    return &_owner->Child(index)->GetTransform();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject* self = _owner;
    GameObject* newParent = parent ? parent->GetGameObject() : nullptr;
    if (newParent == self->_parent) return;
    for (GameObject* p = newParent; p; p = p->_parent)
        assert(p != self && "Transform::SetParent: an object cannot become its own descendant");

    // World placement and activity must be taken before detaching, since they depend on the old
    // parent chain.
    Mat4 world = WorldMatrix();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();
    bool wasActive = self->ActiveInHierarchy() && self->InLoadedScene();

    Scene* scene = self->_scene;
    // The local unique_ptr keeps the object alive between owners. From here on use self, because
    // owned is empty once moved.
    std::unique_ptr<GameObject> owned = self->DetachFromOwner();
    if (!owned) return; // a template root cannot be re-parented
    if (newParent) {
        owned->_parent = newParent;
        newParent->_children.push_back(std::move(owned));
        // Descendants carry their own scene pointer, so the whole subtree has to follow.
        self->SetSceneRecursive(newParent->_scene);
    } else if (scene) {
        scene->AddRoot(std::move(owned));
    } else {
        // A detached object has nobody to own it: keep it in the active scene.
        Scene* active = Engine::Exists() ? Engine::Get().ActiveScene() : nullptr;
        assert(active && "Transform::SetParent(null) on an object outside every scene needs an active scene");
        active->AddRoot(std::move(owned));
    }

    if (worldPositionStays) {
        Transform* p = Parent();
        // Only the translation column of this matrix is used. Rotation and scale are solved
        // separately, as the matrix mixes them: world scale 2 under a parent scale of 4 gives
        // local 0.5.
        Mat4 local = p ? glm::inverse(p->WorldMatrix()) * world : world;
        _localPosition = Vec3(local[3]);
        _localRotation = glm::normalize(p ? glm::inverse(p->Rotation()) * worldRot : worldRot);
        Vec3 ps = p ? p->LossyScale() : Vec3(1.0f);
        _localScale = worldScale / glm::max(ps, Vec3(1e-6f));
    }
    // Comes last, so the engine sees the final parent, scene and placement.
    if (Engine::Exists()) Engine::Get().NotifyActivation(*self, wasActive);
}

// GameObject

GameObject::GameObject(std::string name) : Name(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components, so that handles to parts read empty
    // before the whole goes.
    _children.clear();
    // Members would otherwise be destroyed in reverse order of declaration, components before
    // children; the explicit clears set the intended order.
    _components.clear();
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (!o->_activeSelf) return false;
    return true;
}

bool GameObject::InLoadedScene() const { return _scene && _scene->IsLoaded(); }

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    // Must be read before the flag changes. Under an inactive parent it is false, and the object
    // stays inactive whatever its own flag becomes.
    bool was = ActiveInHierarchy() && InLoadedScene();
    _activeSelf = active;
    if (Engine::Exists()) Engine::Get().NotifyActivation(*this, was);
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    // The first match in order of addition wins; components without a registered type or queued
    // for destruction are passed over.
    for (auto& c : _components)
        if (c->_type && c->_type->Is(typeName) && !c->_destroyQueued) return c.get();
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component, std::type_index type) {
    Component* c = component.get();
    // Owner, type and list entry are all set before RunCreate, so creation code can already reach
    // the object and its other components.
    c->_owner = this;
    if (!c->_type) c->_type = Registry::Global().Find(type);
    _components.push_back(std::move(component));
    if (ActiveInHierarchy() && InLoadedScene() && Engine::Exists()) Engine::Get().RunCreate(*c);
}

void GameObject::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (auto& ch : _children) ch->SetSceneRecursive(scene);
}

std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
    if (_parent) {
        auto& siblings = _parent->_children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->get() == this) {
                // Ownership moves out before the erase; erasing a slot that still held the pointer
                // would destroy this object in the middle of the call.
                std::unique_ptr<GameObject> owned = std::move(*it);
                siblings.erase(it);
                _parent = nullptr;
                return owned;
            }
        }
        assert(false && "GameObject::DetachFromOwner: object missing from its parent's children");
        return nullptr;
    }
    if (_scene) return _scene->TakeRoot(this);
    // With neither parent nor scene there is no owner to take from; SetParent treats null as a
    // refusal and leaves the object unchanged.
    return nullptr;
}

// Component

Transform& Component::GetTransform() const { return _owner->GetTransform(); }
const std::string& Component::Name() const { return _owner->Name; }
// Reads as inactive before Attach sets the owner, whereas GetTransform and Name require one.
bool Component::IsActive() const { return _owner && _owner->ActiveInHierarchy(); }

} // namespace bw
