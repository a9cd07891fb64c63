/*
 * Binds the members of the physics components to the string names the registry knows them by, in
 * one function of chained calls that needs no PhysicsWorld to exist.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Reflect.h"

namespace bw {

void RegisterPhysicsTypes() {
    Registry& r = Registry::Global();
    // SetMaxAngularVelocity is bound as well as the field it sets: a call through the method
    // refuses a value that is not finite and positive, and keeps the old cap.
    r.Component<RigidBody>("RigidBody")
        .Field("Mass", &RigidBody::Mass)
        .Field("IsKinematic", &RigidBody::IsKinematic)
        .Field("UseGravity", &RigidBody::UseGravity)
        .Field("MaxAngularVelocity", &RigidBody::MaxAngularVelocity)
        .Field("Velocity", &RigidBody::Velocity)
        .Field("AngularVelocity", &RigidBody::AngularVelocity)
        .Method("SetMaxAngularVelocity", &RigidBody::SetMaxAngularVelocity);
    // Size, Radius and Mesh differ by shape, so each collider type lists its own fields, Center
    // and IsTrigger included.
    r.Component<BoxCollider>("BoxCollider")
        .Base("Collider")
        .Field("Size", &BoxCollider::Size)
        .Field("Center", &BoxCollider::Center)
        .Field("IsTrigger", &BoxCollider::IsTrigger);
    r.Component<SphereCollider>("SphereCollider")
        .Base("Collider")
        .Field("Radius", &SphereCollider::Radius)
        .Field("Center", &SphereCollider::Center)
        .Field("IsTrigger", &SphereCollider::IsTrigger);
    r.Component<ConvexCollider>("ConvexCollider")
        .Base("Collider")
        .Field("Mesh", &ConvexCollider::Mesh)
        .Field("Center", &ConvexCollider::Center)
        .Field("IsTrigger", &ConvexCollider::IsTrigger);
}

} // namespace bw
