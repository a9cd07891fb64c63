// Polygon2D: plane polygons for outlines (knife blades, guards, plates):
// orientation, ear-clipping triangulation, inward offsets, and clipping a
// convex polygon by a half-plane (the cells that target pieces are cut from).
#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

namespace bw::tools {

using Polygon = std::vector<glm::vec2>;

// Twice the signed area (positive when counter-clockwise).
float SignedArea2(const Polygon& poly);

// Triangles of a simple polygon (counter-clockwise), as index triples into poly.
std::vector<std::array<int, 3>> Triangulate(const Polygon& poly);

// Moves every vertex of a counter-clockwise polygon inward along its corner
// bisector by distance[i] (a per-vertex bevel width).
Polygon OffsetInward(const Polygon& poly, const std::vector<float>& distance);

// Part of a convex polygon where dot(p, n) <= d.
Polygon ClipHalfPlane(const Polygon& poly, glm::vec2 n, float d);

// Point on a quadratic Bezier curve.
glm::vec2 Bezier(glm::vec2 a, glm::vec2 control, glm::vec2 b, float t);

// Appends points of a quadratic Bezier from a (excluded) to b (included).
void AppendBezier(Polygon& poly, glm::vec2 a, glm::vec2 control, glm::vec2 b, int steps);

} // namespace bw::tools
