// Component: behaviour and data attached to a GameObject.
// The engine calls, in the order of DESIGN.md's frame:
//   OnCreate   once, when the object is first active in a loaded scene (or is
//              copied while active);
//   OnStart    once, before the first OnUpdate, in the first frame it is active;
//   OnUpdate   every frame while active;
//   OnTriggerEnter / OnTriggerStay / OnCollisionEnter  from the physics step;
//   OnActiveChanged  when the object's active-in-hierarchy state flips (after create);
//   OnDestroy  once, when the component or its object is destroyed (only if created).
// Components are owned by their GameObject. Copies (templates) are made through
// the component's registered fields, never its runtime state.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace bw {

class GameObject;
class Transform;
class Component;
struct TypeInfo;

// The other side of a physics contact.
struct Contact {
    Ref<Component> Collider; // the other collider
    Ref<Component> Body;     // its rigid body, empty when it has none
    Ref<GameObject> Object;  // the object carrying the other collider
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    // The object this component is attached to (never null while attached).
    GameObject* GetGameObject() const { return _owner; }
    // The owner's transform.
    Transform& GetTransform() const;
    // Shortcut: the owner's name.
    const std::string& Name() const;
    // Whether the owner is active in its hierarchy.
    bool IsActive() const;
    // The registered type of this component, null for unregistered types.
    const TypeInfo* Type() const { return _type; }

    bool Created() const { return _created; }
    bool Started() const { return _started; }

    virtual void OnCreate() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnTriggerEnter(const Contact&) {}
    virtual void OnTriggerStay(const Contact&) {}
    virtual void OnCollisionEnter(const Contact&) {}
    virtual void OnActiveChanged(bool /*active*/) {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    friend struct ObjectInternals;
    friend class Registry;
    GameObject* _owner = nullptr;
    const TypeInfo* _type = nullptr;
    bool _created = false;
    bool _started = false;
    bool _destroyQueued = false;
};

} // namespace bw
