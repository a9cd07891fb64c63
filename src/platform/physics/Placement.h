// Placement: position, rotation and (lossy) scale of an object, composed the
// way physics needs it. Physics works with rigid frames (position + rotation);
// scale only sizes the shapes. A parent's non-uniform scale under a rotation is
// taken as a per-axis factor (the usual "lossy scale"): shapes do not shear.
#pragma once

#include <cstdint>

#include <LinearMath/btTransform.h>

#include "platform/core/GameObject.h"

namespace bw {

struct Placement {
    Vec3 Position{0.0f}; // metres
    Quat Rotation{1, 0, 0, 0};
    Vec3 Scale{1.0f}; // per-axis factor

    bool operator==(const Placement&) const = default;
};

// The placement of a child given in its parent's frame.
Placement Compose(const Placement& parent, const Placement& child);
// An object's placement relative to its parent.
Placement LocalPlacement(const GameObject& obj);
// An object's world placement.
Placement WorldPlacement(const GameObject& obj);

// A stable identity of an object for change checks (slot and generation).
inline uint64_t IdentityOf(const Object& o) { return (uint64_t(o.SlotIndex()) << 32) | o.SlotGeneration(); }

btVector3 ToBt(Vec3 v);
btQuaternion ToBt(Quat q);
btTransform ToBt(Vec3 position, Quat rotation);
Vec3 FromBt(const btVector3& v);
Quat FromBt(const btQuaternion& q);

} // namespace bw
