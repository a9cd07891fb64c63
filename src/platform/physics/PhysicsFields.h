// Field types of the physics components beyond the checked numbers of
// CheckedValues.h (sizes, radii and masses, whose impossible values fail the
// file instead of reaching Bullet): the convex-hull mesh a ConvexCollider
// names, loaded with the file that names it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/CheckedValues.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"

namespace bw {

// Vertex positions of a collision hull, in the mesh's own space (metres).
struct HullPoints {
    std::vector<Vec3> Points; // the hull's corner points (reduced from the mesh)
    Vec3 Centroid{0.0f};      // mean of Points
};

// A mesh used as a convex hull: "meshes/piece.gltf" (every mesh of the file) or
// "meshes/target.gltf#Piece3" (the mesh named Piece3). Loaded when the file
// that names it is loaded; copies share the points.
struct ConvexMesh {
    std::string Path;                       // as written in the file
    std::shared_ptr<const HullPoints> Hull; // never empty once loaded
};

template <>
struct FieldTraits<ConvexMesh> {
    static void Read(const Json& j, ConvexMesh& v, LoadContext& ctx);
    static void Remap(ConvexMesh&, const Remapper&) {}
};

// Reduces mesh vertices to the corner points of their convex hull.
std::shared_ptr<const HullPoints> MakeHullPoints(const std::vector<Vec3>& vertices);

} // namespace bw
