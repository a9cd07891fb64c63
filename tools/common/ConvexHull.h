// ConvexHull: the 3D convex hull of a point set, built incrementally. Target
// pieces are made this way so that each is, by construction, a closed convex
// solid that a convex-hull collider fits exactly.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace bw::tools {

struct HullFace {
    int A = 0, B = 0, C = 0; // indices into the input points, counter-clockwise seen from outside
};

// Hull of points; points closer than eps (metres) to a face count as on it and
// are dropped. Returns no faces when the points span no volume.
std::vector<HullFace> ConvexHull(const std::vector<glm::dvec3>& points, double eps = 1e-7);

} // namespace bw::tools
