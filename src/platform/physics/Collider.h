// Collider: the base of the shape components (BoxCollider, SphereCollider,
// ConvexCollider), registered under the base name "Collider".
// A collider moves with the nearest RigidBody on its object or above it (its
// attached body); without one it is a static collider that still follows its
// object's world placement before each physics step. Shapes scale with the
// object's lossy scale. A collider has a presence in the physics world only
// while its object is active in a loaded scene and a PhysicsWorld exists.
// Field changes made at run time take effect before the next physics step.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsFields.h"

namespace bw {

class PhysicsWorld;
class RigidBody;
struct ColliderRecord;

enum class ShapeKind { Box, Sphere, Convex };

// What a collider's shape is made of, in the collider object's own space.
struct ShapeDesc {
    ShapeKind Kind = ShapeKind::Box;
    Vec3 Size{1.0f};                        // box: full edge lengths (m)
    float Radius = 0.5f;                    // sphere (m)
    std::shared_ptr<const HullPoints> Hull; // convex
    Vec3 Center{0.0f};                      // offset of the shape (m)

    bool operator==(const ShapeDesc&) const = default;
};

class Collider : public Component {
public:
    Vec3 Center{0.0f};      // offset of the shape in the object's space (m, scaled with the object)
    bool IsTrigger = false; // reports overlaps (OnTriggerEnter/Stay) instead of colliding

    // The shape as its fields describe it now.
    virtual ShapeDesc Describe() const = 0;

    // The rigid body this collider moves with, or null (static, or not in a world).
    RigidBody* AttachedRigidBody() const;
    // Whether the collider is in a physics world now.
    bool InWorld() const { return _record != nullptr; }

    void OnCreate() override;
    void OnActiveChanged(bool active) override;
    void OnDestroy() override;

private:
    friend class ShapeGroups;
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    ColliderRecord* _record = nullptr;
};

} // namespace bw
