// Plane polygon helpers.
#include "Polygon2D.h"

#include <cmath>

namespace bw::tools {

namespace {

// Handles outlines as vertex loops in which the last point joins the first. The sign of a 2D cross
// product tells left turns from right turns, and the area, ear clipping and inside test all rest
// on it. Triangulation and inward offsetting expect counter-clockwise input, which SignedArea2 can
// confirm.
float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Points on an edge count as inside, so a vertex that merely touches a candidate ear blocks it.
bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    float d1 = Cross(b - a, p - a), d2 = Cross(c - b, p - b), d3 = Cross(a - c, p - c);
    return d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f;
}

} // namespace

float SignedArea2(const Polygon& poly) {
    float a = 0.0f;
    for (size_t i = 0; i < poly.size(); ++i) a += Cross(poly[i], poly[(i + 1) % poly.size()]);
    return a;
}

std::vector<std::array<int, 3>> Triangulate(const Polygon& poly) {
    std::vector<std::array<int, 3>> out;
    std::vector<int> idx(poly.size());
    for (size_t i = 0; i < poly.size(); ++i) idx[i] = static_cast<int>(i);
    int guard = 0;
    while (idx.size() > 3 && guard < 100000) {
        ++guard;
        bool clipped = false;
        // Prefer the ear with the best-shaped triangle, which keeps slivers out of long thin outlines.
        int bestEar = -1;
        float bestScore = -1.0f;
        const int n = static_cast<int>(idx.size());
        for (int i = 0; i < n; ++i) {
            glm::vec2 a = poly[idx[(i + n - 1) % n]], b = poly[idx[i]], c = poly[idx[(i + 1) % n]];
            // Positive only at a left turn, so reflex and collinear corners are passed over as
            // ears.
            float area = Cross(b - a, c - b);
            if (area <= 1e-12f) continue;
            bool empty = true;
            for (int j = 0; j < n && empty; ++j) {
                int k = idx[j];
                if (k == idx[(i + n - 1) % n] || k == idx[i] || k == idx[(i + 1) % n]) continue;
                if (InTriangle(poly[k], a, b, c)) empty = false;
            }
            if (!empty) continue;
            float perimeter = glm::length(b - a) + glm::length(c - b) + glm::length(a - c);
            // Dividing by the squared perimeter makes the score independent of size. An
            // equilateral triangle scores about 0.096, a sliver nearly 0.
            float score = area / (perimeter * perimeter);
            if (score > bestScore) {
                bestScore = score;
                bestEar = i;
            }
        }
        if (bestEar >= 0) {
            out.push_back({idx[(bestEar + n - 1) % n], idx[bestEar], idx[(bestEar + 1) % n]});
            // Each clip removes one vertex, so a simple polygon of n points yields n - 2
            // triangles, the last one added after the loop.
            idx.erase(idx.begin() + bestEar);
            clipped = true;
        }
        if (!clipped) break; // not simple; give up on the rest rather than loop
    }
    if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
    return out;
}

Polygon OffsetInward(const Polygon& poly, const std::vector<float>& distance) {
    const size_t n = poly.size();
    Polygon out(n);
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 prev = poly[(i + n - 1) % n], cur = poly[i], next = poly[(i + 1) % n];
        // Neighbouring points must differ, since a zero-length edge cannot be normalised.
        glm::vec2 e0 = glm::normalize(cur - prev), e1 = glm::normalize(next - cur);
        glm::vec2 n0(-e0.y, e0.x), n1(-e1.y, e1.x); // left normals point inward for a counter-clockwise polygon
        glm::vec2 bis = n0 + n1;
        float len = glm::length(bis);
        bis = len > 1e-6f ? bis / len : n0;
        // Dividing by this cosine shifts both edges by the full distance: at a square corner it is
        // 0.707, so a distance of 1 moves the vertex 1.414. The floor of 0.25 limits the move at
        // sharp corners to four times the distance.
        float cosHalf = glm::max(glm::dot(bis, n0), 0.25f);
        out[i] = cur + bis * (distance[i] / cosHalf);
    }
    return out;
}

Polygon ClipHalfPlane(const Polygon& poly, glm::vec2 n, float d) {
    Polygon out;
    for (size_t i = 0; i < poly.size(); ++i) {
        glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        float da = glm::dot(a, n) - d, db = glm::dot(b, n) - d;
        if (da <= 0.0f) out.push_back(a);
        // Strict signs keep a vertex lying on the line from being added twice. With da = -1 and db
        // = 3 the cut falls at 0.25 of the edge.
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

glm::vec2 Bezier(glm::vec2 a, glm::vec2 control, glm::vec2 b, float t) {
    float u = 1.0f - t;
    return u * u * a + 2.0f * u * t * control + t * t * b;
}

void AppendBezier(Polygon& poly, glm::vec2 a, glm::vec2 control, glm::vec2 b, int steps) {
    // Starting at 1 lets curves be chained without repeating the shared point; a must already be
    // in the polygon if it is wanted.
    for (int i = 1; i <= steps; ++i) poly.push_back(Bezier(a, control, b, static_cast<float>(i) / steps));
}

} // namespace bw::tools
