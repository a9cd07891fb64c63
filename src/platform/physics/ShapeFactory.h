// Building Bullet shapes from collider descriptions (internal to bw_physics).
// Shapes are built at the collider's world scale; the collider's Center is not
// part of the shape but of its placement in the group (ShapeOffset).
#pragma once

#include <memory>

#include <btBulletCollisionCommon.h>

#include "platform/physics/Collider.h"
#include "platform/physics/Placement.h"

namespace bw {

// Whether a runtime description can be built (finite, positive sizes; a hull).
bool ShapeUsable(const ShapeDesc& desc);
// The shape, sized by the collider object's world scale.
std::unique_ptr<btCollisionShape> BuildShape(const ShapeDesc& desc, Vec3 worldScale);
// Where the shape's origin sits in the collider object's unscaled, rotated frame (m).
Vec3 ShapeOffset(const ShapeDesc& desc, Vec3 worldScale);
// The shape's volume (m^3) and the centre of that volume relative to the
// shape's origin (m), used to place a body's centre of mass.
float ShapeVolume(const ShapeDesc& desc, Vec3 worldScale);
Vec3 ShapeCentroid(const ShapeDesc& desc, Vec3 worldScale);

} // namespace bw
