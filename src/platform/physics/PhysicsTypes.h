// Validated field types of the physics components.
// Sizes, radii and masses are read from scene and template files through these
// small types, so an impossible value (zero, negative) fails the file in the
// loader with the file, the JSON pointer and the fault, instead of reaching
// Bullet. Each converts to and from its plain value, so game code reads and
// writes them like a float or a Vec3.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/CheckedValues.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"

namespace bw {

// A Vec3 whose three components must be greater than zero (metres).
struct PositiveVec3 {
    Vec3 Value{1.0f};
    PositiveVec3() = default;
    PositiveVec3(Vec3 v) : Value(v) {}
    operator Vec3() const { return Value; }
};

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

// Whether every component is finite and greater than zero.
bool IsPositive(Vec3 v);
bool IsPositive(float v);

template <>
struct FieldTraits<PositiveVec3> {
    static void Read(const Json& j, PositiveVec3& v, LoadContext& ctx);
    static void Remap(PositiveVec3&, const Remapper&) {}
};

template <>
struct FieldTraits<ConvexMesh> {
    static void Read(const Json& j, ConvexMesh& v, LoadContext& ctx);
    static void Remap(ConvexMesh&, const Remapper&) {}
};

// Reduces mesh vertices to the corner points of their convex hull.
std::shared_ptr<const HullPoints> MakeHullPoints(const std::vector<Vec3>& vertices);

} // namespace bw
