// MeshShapes: meshes built in code (tests, benchmarks, UI quads, fallbacks).
// Sizes in metres; normals point outwards; vertex colour white unless given.
#pragma once

#include <memory>

#include "platform/core/Math.h"

namespace bw {

class Mesh;

// An axis-aligned box centred on the origin.
std::shared_ptr<Mesh> MakeBox(Vec3 size = {1, 1, 1}, Color tint = Color(1.0f));
// A quad in the XY plane facing +Z, centred on the origin; uv (0,0) is its top-left (glTF's convention).
std::shared_ptr<Mesh> MakeQuad(Vec2 size = {1, 1}, Color tint = Color(1.0f));
// A closed cylinder along Z (a wheel facing the camera), centred on the origin;
// the caps' uv maps the disc onto the unit square, upright seen from +Z.
std::shared_ptr<Mesh> MakeCylinder(float radius, float depth, int segments = 48, Color tint = Color(1.0f));

} // namespace bw
