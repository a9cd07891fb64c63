// GameObject and Transform: the scene tree.
// A GameObject has a name, a tag, a layer, an active flag, a Transform and
// components. It is active in its hierarchy only when it and all its parents
// are active. Objects own their children and their components; a Scene owns its
// root objects; a Template asset owns the root of a template. Structural
// changes made inside callbacks are safe: the engine walks snapshots of handles.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace bw {

class Scene;
class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : _owner(owner) {}

    GameObject* GetGameObject() const { return _owner; }

    // Placement relative to the parent (or the world for a root).
    Vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p) { _localPosition = p; }
    Quat LocalRotation() const { return _localRotation; }
    void SetLocalRotation(Quat q) { _localRotation = glm::normalize(q); }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec3 s) { _localScale = s; }
    // Local rotation as Euler angles in degrees (see Math.h for the convention).
    Vec3 LocalEulerAngles() const { return EulerFromQuat(_localRotation); }
    void SetLocalEulerAngles(Vec3 degrees) { _localRotation = QuatFromEuler(degrees); }

    // World placement.
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
    Vec3 LossyScale() const;

    Mat4 LocalMatrix() const;
    Mat4 WorldMatrix() const;
    Vec3 TransformPoint(Vec3 local) const { return Vec3(WorldMatrix() * Vec4(local, 1)); }
    Vec3 InverseTransformPoint(Vec3 world) const { return Vec3(glm::inverse(WorldMatrix()) * Vec4(world, 1)); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }

    // Hierarchy.
    Transform* Parent() const;
    // Re-parents; worldPositionStays keeps the world placement (else the local one).
    // A null parent makes the object a root of its scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;

private:
    GameObject* _owner;
    Vec3 _localPosition{0.0f};
    Quat _localRotation{1, 0, 0, 0};
    Vec3 _localScale{1.0f};
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string Name;
    std::string Tag; // "" when untagged
    int Layer = 0;   // index into the physics layer list

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    bool ActiveSelf() const { return _activeSelf; }
    // Whether this object and all its parents are active.
    bool ActiveInHierarchy() const;
    // Shows or hides the object; components get OnCreate/OnActiveChanged as the
    // object becomes active in a loaded scene.
    void SetActive(bool active);

    // The scene holding this object, null for a template or a detached object.
    Scene* GetScene() const { return _scene; }
    // Whether the object belongs to a loaded scene (so its components run).
    bool InLoadedScene() const;

    GameObject* Parent() const { return _parent; }
    int ChildCount() const { return int(_children.size()); }
    GameObject* Child(int index) const { return _children[size_t(index)].get(); }

    // Components, in the order they were added.
    int ComponentCount() const { return int(_components.size()); }
    Component* GetComponentAt(int index) const { return _components[size_t(index)].get(); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyQueued) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyQueued) out.push_back(t);
        return out;
    }
    // First component of type T on this object or its descendants (depth first).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (auto& ch : _children)
            if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Component by registered type name (or a base type's name).
    Component* GetComponentByTypeName(std::string_view typeName) const;

    // Adds a component; it is created at once if the object is active in a loaded scene.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), typeid(T));
        return raw;
    }
    void Attach(std::unique_ptr<Component> component, std::type_index type);

private:
    friend class Transform;
    friend class Engine;
    friend struct ObjectInternals;
    friend class Scene;
    friend class SceneBuilder;
    friend class Cloner;

    Transform _transform{this};
    bool _activeSelf = true;
    Scene* _scene = nullptr;
    GameObject* _parent = nullptr;
    bool _destroyQueued = false;
    std::vector<std::unique_ptr<GameObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;

    void SetSceneRecursive(Scene* scene);
    std::unique_ptr<GameObject> DetachFromOwner();
};

} // namespace bw
