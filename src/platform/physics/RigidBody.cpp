/*
 * Ties a body's lifetime and active state to its membership of the physics world, and forwards
 * forces and queries there. _world decides each path: while it is null, forces log a warning and
 * are dropped, and queries return a plain fallback.
 */
#include "platform/physics/RigidBody.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace bw {

void RigidBody::OnCreate() {
    // A body created before the engine or the physics world exists stays outside; the PhysicsWorld
    // constructor picks up created bodies later.
    if (!IsActive() || !Engine::Exists()) return;
    if (PhysicsWorld* w = Engine::Get().GetSystem<PhysicsWorld>()) w->Add(*this);
}

void RigidBody::OnActiveChanged(bool active) {
    if (!active) {
        if (_world) _world->Remove(*this);
    } else if (!_world && Engine::Exists()) {
        if (PhysicsWorld* w = Engine::Get().GetSystem<PhysicsWorld>()) w->Add(*this);
    }
}

void RigidBody::OnDestroy() {
    if (_world) _world->Remove(*this);
}

bool RigidBody::CheckInWorld(const char* operation) const {
    if (_world) return true;
    Log::Warning(Name() + ": RigidBody." + operation +
                 " on a body outside the physics world (inactive, or no PhysicsWorld)");
    return false;
}

void RigidBody::AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier) {
    if (CheckInWorld("AddExplosionForce")) _world->AddExplosionForce(*this, force, centre, radius, upwardsModifier);
}

void RigidBody::AddTorqueImpulse(Vec3 impulse) {
    if (CheckInWorld("AddTorqueImpulse")) _world->AddTorqueImpulse(*this, impulse);
}

void RigidBody::AddImpulse(Vec3 impulse) {
    if (CheckInWorld("AddImpulse")) _world->AddImpulse(*this, impulse);
}

void RigidBody::SetMaxAngularVelocity(float radiansPerSecond) {
    if (!IsPositive(radiansPerSecond)) {
        Log::Warning(Name() + ": RigidBody.SetMaxAngularVelocity needs a speed greater than 0");
        return;
    }
    MaxAngularVelocity = radiansPerSecond;
}

// Outside the world the object's own position is the answer, with no warning.
Vec3 RigidBody::WorldCenterOfMass() const { return _world ? _world->CenterOfMass(*this) : GetTransform().Position(); }

bool RigidBody::IsSleeping() const { return _world && _world->IsSleeping(*this); }

} // namespace bw
