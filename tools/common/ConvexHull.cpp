// Incremental convex hull: start from a tetrahedron of extreme points, then add
// each remaining point by removing the faces it sees and fanning the horizon.
#include "ConvexHull.h"

#include <map>
#include <utility>

#include "Rng.h"

namespace bw::tools {

namespace {

struct Face {
    int A, B, C;
    glm::dvec3 N; // unit outward normal
    double D;     // plane: dot(N, p) = D
    bool Alive;
};

Face MakeFace(const std::vector<glm::dvec3>& p, int a, int b, int c) {
    glm::dvec3 n = glm::cross(p[b] - p[a], p[c] - p[a]);
    double len = glm::length(n);
    n = len > 0.0 ? n / len : glm::dvec3(0.0);
    return {a, b, c, n, glm::dot(n, p[a]), true};
}

double Distance(const Face& f, const glm::dvec3& q) { return glm::dot(f.N, q) - f.D; }

// Four points spanning a volume, or false.
bool InitialTetrahedron(const std::vector<glm::dvec3>& p, double eps, int out[4]) {
    const int n = static_cast<int>(p.size());
    int lo = 0, hi = 0;
    for (int i = 1; i < n; ++i) {
        if (p[i].x < p[lo].x) lo = i;
        if (p[i].x > p[hi].x) hi = i;
    }
    if (glm::length(p[hi] - p[lo]) < eps) {
        lo = 0;
        for (int i = 1; i < n; ++i)
            if (glm::length(p[i] - p[lo]) > glm::length(p[hi] - p[lo])) hi = i;
        if (glm::length(p[hi] - p[lo]) < eps) return false;
    }
    int third = -1;
    double best = eps;
    glm::dvec3 axis = glm::normalize(p[hi] - p[lo]);
    for (int i = 0; i < n; ++i) {
        double d = glm::length(glm::cross(p[i] - p[lo], axis));
        if (d > best) {
            best = d;
            third = i;
        }
    }
    if (third < 0) return false;
    glm::dvec3 normal = glm::normalize(glm::cross(p[hi] - p[lo], p[third] - p[lo]));
    int fourth = -1;
    best = eps;
    for (int i = 0; i < n; ++i) {
        double d = std::abs(glm::dot(p[i] - p[lo], normal));
        if (d > best) {
            best = d;
            fourth = i;
        }
    }
    if (fourth < 0) return false;
    out[0] = lo;
    out[1] = hi;
    out[2] = third;
    out[3] = fourth;
    return true;
}

} // namespace

Hull ConvexHull(const std::vector<glm::dvec3>& input, double eps) {
    // Near-duplicates are merged, then every point is nudged by a micrometre or so:
    // the incremental construction is only reliable for points in general
    // position, and the generators feed it whole rings of coplanar points.
    std::vector<int> original;
    Hull hull;
    std::vector<glm::dvec3>& p = hull.Points;
    for (size_t i = 0; i < input.size(); ++i) {
        bool duplicate = false;
        for (int j : original)
            if (glm::length(input[i] - input[j]) < 1e-5) {
                duplicate = true;
                break;
            }
        if (!duplicate) original.push_back(static_cast<int>(i));
    }
    Rng rng(0x48554C4Cull + input.size());
    for (int i : original) p.push_back(input[i] + 1e-6 * glm::dvec3(rng.Bipolar(), rng.Bipolar(), rng.Bipolar()));
    if (p.size() < 4) return hull;
    int t[4];
    if (!InitialTetrahedron(p, eps, t)) return hull;
    std::vector<Face> faces;
    const int order[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}};
    glm::dvec3 centre = (p[t[0]] + p[t[1]] + p[t[2]] + p[t[3]]) / 4.0;
    for (const auto& o : order) {
        Face f = MakeFace(p, t[o[0]], t[o[1]], t[o[2]]);
        if (Distance(f, centre) > 0.0) f = MakeFace(p, t[o[0]], t[o[2]], t[o[1]]);
        faces.push_back(f);
    }
    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        if (i == t[0] || i == t[1] || i == t[2] || i == t[3]) continue;
        std::vector<size_t> visible;
        for (size_t f = 0; f < faces.size(); ++f)
            if (faces[f].Alive && Distance(faces[f], p[i]) > eps) visible.push_back(f);
        if (visible.empty()) continue;
        // Directed edges of the visible faces; an edge whose reverse is not
        // also visible lies on the horizon.
        std::map<std::pair<int, int>, int> edges;
        for (size_t f : visible) {
            const Face& face = faces[f];
            edges[{face.A, face.B}]++;
            edges[{face.B, face.C}]++;
            edges[{face.C, face.A}]++;
            faces[f].Alive = false;
        }
        for (const auto& [edge, count] : edges) {
            (void)count;
            if (edges.count({edge.second, edge.first})) continue;
            faces.push_back(MakeFace(p, edge.first, edge.second, i));
        }
    }
    for (const Face& f : faces)
        if (f.Alive) hull.Faces.push_back({f.A, f.B, f.C});
    return hull;
}

} // namespace bw::tools
