/*
 * Adds a collider to the physics world and removes it as its object is created, switched on or
 * off, or destroyed. A non-null _world means it is already added, which prevents a second Add and
 * makes removal a no-op for an inert collider.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace bw {
namespace {

PhysicsWorld* WorldOf(const Component& c) {
    PhysicsWorld* w = Engine::Exists() ? Engine::Get().GetSystem<PhysicsWorld>() : nullptr;
    // Shared by all components, so the message is logged once per process.
    static bool told = false;
    if (!w && !told) {
        Log::Info(c.Name() + ": physics components without a PhysicsWorld system stay inert");
        told = true;
    }
    return w;
}

} // namespace

RigidBody* Collider::AttachedRigidBody() const { return (_record && _record->Body) ? _record->Body->Comp : nullptr; }

void Collider::OnCreate() {
    if (IsActive())
        if (PhysicsWorld* w = WorldOf(*this)) w->Add(*this);
}

void Collider::OnActiveChanged(bool active) {
    if (!active) {
        if (_world) _world->Remove(*this);
    } else if (!_world) {
        if (PhysicsWorld* w = WorldOf(*this)) w->Add(*this);
    }
}

void Collider::OnDestroy() {
    if (_world) _world->Remove(*this);
}

} // namespace bw
