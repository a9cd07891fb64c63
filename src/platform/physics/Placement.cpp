/*
 * Composes object placements up the parent chain and converts between the engine's math types and
 * Bullet's.
 */
#include "platform/physics/Placement.h"

namespace bw {

Placement Compose(const Placement& parent, const Placement& child) {
    Placement out;
    // Scale, then rotate, then shift: under a parent at (1, 0, 0) with scale 2 and a 90° turn
    // about z, a child at (1, 0, 0) lands at (1, 2, 0).
    out.Position = parent.Position + parent.Rotation * (parent.Scale * child.Position);
    out.Rotation = parent.Rotation * child.Rotation;
    out.Scale = parent.Scale * child.Scale;
    return out;
}

Placement LocalPlacement(const GameObject& obj) {
    const Transform& t = obj.GetTransform();
    return Placement{t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
}

Placement WorldPlacement(const GameObject& obj) {
    Placement p = LocalPlacement(obj);
    for (const GameObject* o = obj.Parent(); o; o = o->Parent()) p = Compose(LocalPlacement(*o), p);
    // Removes the rounding error that repeated quaternion products build up.
    p.Rotation = glm::normalize(p.Rotation);
    return p;
}

btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
// Bullet takes w last and Quat takes it first; a mixed-up order would still compile.
btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
btTransform ToBt(Vec3 position, Quat rotation) { return btTransform(ToBt(rotation), ToBt(position)); }
Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

} // namespace bw
