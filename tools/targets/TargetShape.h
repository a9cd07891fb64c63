// TargetShape: the solid a target character is made of, and how it breaks.
//
// A target is a cushion-like disc on the wheel's face: its back at z = 0.15,
// a short wall to z = 0.19 at radius 0.72, then a superellipse dome rising to
// z = 0.35 in the middle. Features (eyes, ears, noses, beaks, antennas) are
// convex solids of their own sitting on or beside it. Every solid is built as
// the convex hull of sample points, so each piece of the burst version is a
// closed convex solid, and the pieces share the intact model's coordinates,
// UVs (planar from the front: u = (x/0.72+1)/2, v = (y/0.72+1)/2) and normals.
// Faces made by a cut show the texture's interior colour (its corner patch).
#pragma once

#include <string>
#include <vector>

#include "common/Mesh.h"
#include "common/Polygon2D.h"

namespace bw::tools::target {

constexpr float Radius = 0.72f;     // disc radius
constexpr float BackZ = 0.15f;      // the wheel's front face
constexpr float WallTopZ = 0.19f;   // top of the short outer wall
constexpr float CentreZ = 0.35f;    // top of the dome
constexpr float InteriorX = -0.69f; // where the interior colour is painted (x = y = this)

// Height of the dome's surface at distance r from the axis (WallTopZ at the rim).
float SurfaceZ(float r);

// Outward unit normal of the dome (or the wall) at a point of its surface.
glm::vec3 SurfaceNormal(glm::vec3 p);

// Planar front UV of a point.
glm::vec2 FaceUv(glm::vec3 p);

// The kinds of feature solid.
enum class FeatureKind {
    Bump, // an ellipsoid rising out of the dome (eyes, noses, cheeks)
    Slab, // a rounded extruded outline (ears, visors)
    Rod,  // a capsule lying on the wheel (antenna stalks)
    Ball, // a sphere (antenna tips)
    Beak, // a low pyramid on the dome
};

struct Feature {
    std::string Name;
    FeatureKind Kind = FeatureKind::Bump;
    glm::vec2 At{0.0f};         // centre in x, y (Bump, Ball, Beak)
    glm::vec3 Radii{0.1f};      // Bump/Ball radii; Beak: half width, length down, length up
    float Angle = 0.0f;         // rotation in the face plane (radians, Bump)
    float Rise = 0.04f;         // height above the dome's surface (Bump, Beak), or above the back (Ball centre)
    Polygon Core;               // Slab: a convex core outline (counter-clockwise; one point for a disc)
    float CornerRadius = 0.05f; // Slab: the outline is the core grown by this radius
    glm::vec2 ClipNormal{0.0f}; // Slab: keeps the part where dot(p, ClipNormal) >= ClipDistance
    float ClipDistance = -1.0f;
    float Z0 = BackZ;               // Slab bottom
    float Z1 = BackZ + 0.1f;        // Slab top
    float Bevel = 0.02f;            // Slab edge rounding (at most CornerRadius)
    glm::vec2 From{0.0f}, To{0.0f}; // Rod ends
    float RodRadius = 0.02f;        // Rod radius
};

struct Piece {
    std::string Name; // "cell 3" or the feature's name
    Primitive Solid;
    glm::vec3 Centroid{0.0f};
    glm::vec3 Min{0.0f}, Max{0.0f};
};

// The intact dome as one closed solid.
Primitive BuildBody();

// The dome cut into `cells` convex pieces (Voronoi cells of seeded points, relaxed).
std::vector<Piece> BuildBodyCells(int cells, uint64_t seed);

// One feature as a closed convex solid.
Primitive BuildFeature(const Feature& feature);

// Volume centroid of a closed primitive.
glm::vec3 Centroid(const Primitive& solid);

// An ear pointing outwards along angle (radians from +Y towards +X): a rounded
// triangle whose base is hidden under the dome's rim and whose tip reaches tipR.
Feature Ear(const std::string& name, float angle, float baseHalfWidth, float tipR, float roundness, float height);

// A round ear: a disc of radius r centred at centreR along angle, cut off under the rim.
Feature RoundEar(const std::string& name, float angle, float centreR, float r, float height);

// A rounded slab outline: core grown by radius, sampled counter-clockwise.
Polygon GrowPolygon(const Polygon& core, float radius, int arcSteps);

} // namespace bw::tools::target
