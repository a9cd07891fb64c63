// ConvexCollider: the convex hull of a glTF mesh's vertices ("Mesh": a path
// under the assets root, optionally "#MeshName"), in the object's space.
#pragma once

#include "platform/physics/Collider.h"

namespace bw {

class ConvexCollider : public Collider {
public:
    ConvexMesh Mesh; // the hull's points, loaded with the file that names the mesh

    ShapeDesc Describe() const override {
        ShapeDesc d;
        d.Kind = ShapeKind::Convex;
        d.Hull = Mesh.Hull;
        d.Center = Center;
        return d;
    }
};

} // namespace bw
