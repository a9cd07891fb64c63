// BoxCollider: an oriented box in the object's space.
#pragma once

#include "platform/physics/Collider.h"

namespace bw {

class BoxCollider : public Collider {
public:
    PositiveVec3 Size{Vec3(1.0f)}; // full edge lengths (m) before the object's scale

    ShapeDesc Describe() const override {
        ShapeDesc d;
        d.Kind = ShapeKind::Box;
        d.Size = Size.Value;
        d.Center = Center;
        return d;
    }
};

} // namespace bw
