// SphereCollider: a sphere in the object's space; a non-uniform object scale
// sizes it by its largest axis.
#pragma once

#include "platform/physics/Collider.h"

namespace bw {

class SphereCollider : public Collider {
public:
    PositiveFloat Radius{0.5f}; // metres before the object's scale

    ShapeDesc Describe() const override {
        ShapeDesc d;
        d.Kind = ShapeKind::Sphere;
        d.Radius = Radius.Value;
        d.Center = Center;
        return d;
    }
};

} // namespace bw
