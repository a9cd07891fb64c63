// ConvexHull: the 3D convex hull of a point set, built incrementally. Target
// pieces are made this way so that each is, by construction, a closed convex
// solid that a convex-hull collider fits exactly.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace bw::tools {

struct HullFace {
    int A = 0, B = 0, C = 0; // indices into Hull::Points, counter-clockwise seen from outside
};

struct Hull {
    std::vector<glm::dvec3> Points; // the input, near-duplicates merged, each nudged by about a micrometre
    std::vector<HullFace> Faces;
};

// Hull of points. Points within 10 micrometres of an earlier one count as that
// one, and every point is nudged by about a micrometre into general position
// (so no face is degenerate); the faces refer to the nudged points. Returns no
// faces when the points span no volume.
Hull ConvexHull(const std::vector<glm::dvec3>& points, double eps = 1e-10);

} // namespace bw::tools
