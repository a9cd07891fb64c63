/*
 * Turns a collider description and its object's world scale into a Bullet shape, and works out
 * from the same two inputs the offset, volume and centroid that place a body's centre of mass. A
 * description has to pass ShapeUsable before the other functions see it, because BuildShape and
 * ShapeVolume read the hull pointer without testing it. Scales lose their sign and are kept at
 * MinExtent or more, except that hull points and offsets keep theirs, so mirrored objects stay
 * mirrored. Nothing is remembered between calls.
 */
#include "platform/physics/ShapeFactory.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

// Bullet misbehaves with shapes thinner than this (m).
constexpr float MinExtent = 1e-4f;
// Collision margin of hulls (m): small enough not to puff small pieces up.
constexpr float HullMargin = 0.005f;

Vec3 AbsScale(Vec3 s) { return glm::max(glm::abs(s), Vec3(MinExtent)); }
// A sphere cannot be stretched, so it takes the largest axis: a scale of (1, -3, 2) gives 3.
float MaxAxis(Vec3 s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z), MinExtent}); }
// A mirrored axis mirrors a hull's points; a zero axis flattens it to MinExtent.
Vec3 SignedScale(Vec3 s) {
    Vec3 a = AbsScale(s);
    return Vec3(s.x < 0 ? -a.x : a.x, s.y < 0 ? -a.y : a.y, s.z < 0 ? -a.z : a.z);
}

} // namespace

bool ShapeUsable(const ShapeDesc& d) {
    if (!std::isfinite(d.Center.x) || !std::isfinite(d.Center.y) || !std::isfinite(d.Center.z)) return false;
    switch (d.Kind) {
    case ShapeKind::Box: return IsPositive(d.Size);
    case ShapeKind::Sphere: return IsPositive(d.Radius);
    case ShapeKind::Convex: return d.Hull && !d.Hull->Points.empty();
    }
    return false;
}

std::unique_ptr<btCollisionShape> BuildShape(const ShapeDesc& d, Vec3 worldScale) {
    switch (d.Kind) {
    case ShapeKind::Box: {
        // Bullet boxes are given by half extents: size 2 at scale 3 gives 3 on that axis.
        Vec3 half = glm::max(d.Size * 0.5f * AbsScale(worldScale), Vec3(MinExtent));
        return std::make_unique<btBoxShape>(ToBt(half));
    }
    case ShapeKind::Sphere: return std::make_unique<btSphereShape>(std::max(d.Radius * MaxAxis(worldScale), MinExtent));
    case ShapeKind::Convex: {
        auto hull = std::make_unique<btConvexHullShape>();
        Vec3 s = SignedScale(worldScale);
        Vec3 lo(1e30f), hi(-1e30f);
        for (const Vec3& p : d.Hull->Points) {
            // The false flag puts off the bounding box, which recalcLocalAabb works out once after
            // the margin is known.
            hull->addPoint(ToBt(p * s), false);
            lo = glm::min(lo, p * s);
            hi = glm::max(hi, p * s);
        }
        Vec3 extent = hi - lo;
        float thinnest = std::min({extent.x, extent.y, extent.z});
        // A tenth of the thinnest side, held between MinExtent and HullMargin: a hull 0.02 m thin
        // gets 0.002 m, a 1 m cube gets 0.005 m.
        hull->setMargin(std::min(HullMargin, std::max(0.1f * thinnest, MinExtent)));
        hull->recalcLocalAabb();
        return hull;
    }
    }
    return nullptr;
}

// The sign of the scale counts here, so a mirrored object mirrors its collider's centre too.
Vec3 ShapeOffset(const ShapeDesc& d, Vec3 worldScale) { return d.Center * worldScale; }

float ShapeVolume(const ShapeDesc& d, Vec3 worldScale) {
    switch (d.Kind) {
    case ShapeKind::Box: {
        Vec3 s = d.Size * AbsScale(worldScale);
        return s.x * s.y * s.z;
    }
    case ShapeKind::Sphere: {
        float r = d.Radius * MaxAxis(worldScale);
        return 4.18879f * r * r * r;
    }
    case ShapeKind::Convex: {
        // The hull's bounding box: a fair weight for placing a centre of mass.
        Vec3 lo(1e30f), hi(-1e30f);
        for (const Vec3& p : d.Hull->Points) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        Vec3 e = glm::max((hi - lo) * AbsScale(worldScale), Vec3(MinExtent));
        return e.x * e.y * e.z;
    }
    }
    return 0;
}

Vec3 ShapeCentroid(const ShapeDesc& d, Vec3 worldScale) {
    // Boxes and spheres are symmetric about their origin; a hull's centroid is mirrored together
    // with its points.
    if (d.Kind == ShapeKind::Convex && d.Hull) return d.Hull->Centroid * SignedScale(worldScale);
    return Vec3(0.0f);
}

} // namespace bw
