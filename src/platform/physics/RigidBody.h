// RigidBody: makes its object (and the colliders on it and below it that have
// no nearer body) a simulated body. Dynamic bodies are moved by gravity, contacts
// and impulses, and write their placement back to the object after each physics
// step; moving the object from code teleports the body. Kinematic bodies follow
// their object's world placement before each step and push dynamic bodies aside.
// A kinematic body under another kinematic body moves as one piece with it, so
// a turning object should carry a kinematic body: what it carries then costs
// one move per step. Removing the component leaves the object where it is; its
// colliders then behave as colliders without a body.
// Runtime field changes take effect before the next step; Velocity and
// AngularVelocity are refreshed after every step.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsFields.h"

namespace bw {

class PhysicsWorld;
struct BodyRecord;

class RigidBody : public Component {
public:
    PositiveFloat Mass{1.0f};               // kilograms
    bool IsKinematic = false;               // follows its object instead of forces
    bool UseGravity = true;                 // world gravity applies (dynamic bodies)
    PositiveFloat MaxAngularVelocity{7.0f}; // cap of the spin (rad/s)
    Vec3 Velocity{0.0f};                    // world linear velocity (m/s)
    Vec3 AngularVelocity{0.0f};             // world angular velocity (rad/s)

    // An explosion impulse: strength force (N·s) at the centre, falling off
    // linearly to nothing at radius (m; radius <= 0 reaches everywhere at full
    // strength). It pushes along the line from the centre, lowered by
    // upwardsModifier (m), to the body's centre of mass, so a positive modifier
    // lifts. Ignored by kinematic bodies.
    void AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0.0f);
    // An angular impulse (N·m·s, world axes). Ignored by kinematic bodies.
    void AddTorqueImpulse(Vec3 impulse);
    // A linear impulse at the centre of mass (N·s, world). Ignored by kinematic bodies.
    void AddImpulse(Vec3 impulse);
    // Sets MaxAngularVelocity (rad/s, greater than 0).
    void SetMaxAngularVelocity(float radiansPerSecond);

    // The centre of mass in world space (m); the object's position when not in a world.
    Vec3 WorldCenterOfMass() const;
    // Whether the body is in a physics world now (active in a loaded scene).
    bool InWorld() const { return _record != nullptr; }
    // Whether a dynamic body has come to rest and is no longer simulated.
    bool IsSleeping() const;

    void OnCreate() override;
    void OnActiveChanged(bool active) override;
    void OnDestroy() override;

private:
    friend class ShapeGroups;
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    BodyRecord* _record = nullptr;
    bool CheckInWorld(const char* operation) const;
};

} // namespace bw
