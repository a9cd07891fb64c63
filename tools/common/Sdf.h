// Sdf: signed distance functions of plane shapes (negative inside), used to
// paint textures with analytic anti-aliasing. Distances are in the units of
// the picture's world (metres on a target's face, pixels on the icon).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

namespace bw::tools::sdf {

// Disc of radius r around c.
inline float Circle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }

// Axis-aligned ellipse around c with the given radii, rotated by angle (radians); a close approximation.
inline float Ellipse(glm::vec2 p, glm::vec2 c, glm::vec2 radii, float angle = 0.0f) {
    glm::vec2 d = p - c;
    float cs = std::cos(angle), sn = std::sin(angle);
    d = {cs * d.x + sn * d.y, -sn * d.x + cs * d.y};
    glm::vec2 q = d / radii;
    float k = glm::length(q);
    if (k < 1e-6f) return -std::min(radii.x, radii.y);
    glm::vec2 grad = q / (radii * k);
    return (k - 1.0f) / glm::max(glm::length(grad), 1e-6f);
}

// Box of half size h around c with corner radius r, rotated by angle (radians).
inline float Box(glm::vec2 p, glm::vec2 c, glm::vec2 h, float r = 0.0f, float angle = 0.0f) {
    glm::vec2 d = p - c;
    float cs = std::cos(angle), sn = std::sin(angle);
    d = {cs * d.x + sn * d.y, -sn * d.x + cs * d.y};
    glm::vec2 q = glm::abs(d) - h + glm::vec2(r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// Distance to the segment a-b.
inline float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    glm::vec2 pa = p - a, ba = b - a;
    float h = glm::clamp(glm::dot(pa, ba) / glm::max(glm::dot(ba, ba), 1e-12f), 0.0f, 1.0f);
    return glm::length(pa - ba * h);
}

// Capsule of radius r around the segment a-b.
inline float Capsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) { return SegmentDistance(p, a, b) - r; }

// Stroke of half width r along an open polyline.
inline float Stroke(glm::vec2 p, const std::vector<glm::vec2>& line, float r) {
    float d = 1e30f;
    for (size_t i = 0; i + 1 < line.size(); ++i) d = std::min(d, SegmentDistance(p, line[i], line[i + 1]));
    return d - r;
}

// Simple polygon (either orientation).
inline float PolygonShape(glm::vec2 p, const std::vector<glm::vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        glm::vec2 e = v[j] - v[i], w = p - v[i];
        glm::vec2 b = w - e * glm::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Every other wedge of `rays` equal wedges round c, the first starting at
// angle 0 (negative inside a ray).
inline float Sunburst(glm::vec2 p, glm::vec2 c, int rays) {
    constexpr float twoPi = 6.28318531f;
    float a = std::atan2(p.y - c.y, p.x - c.x);
    float f = std::fmod(a / twoPi * rays + 100.0f * rays, 1.0f);
    bool inside = f < 0.5f;
    float toEdge = inside ? std::min(f, 0.5f - f) : std::min(f - 0.5f, 1.0f - f);
    float d = toEdge * twoPi / rays * glm::length(p - c);
    return inside ? -d : d;
}

// Ring between radii r0 < r1 around c.
inline float Ring(glm::vec2 p, glm::vec2 c, float r0, float r1) {
    float d = glm::length(p - c);
    return std::max(r0 - d, d - r1);
}

inline float Union(float a, float b) { return std::min(a, b); }
inline float Intersect(float a, float b) { return std::max(a, b); }
inline float Subtract(float a, float b) { return std::max(a, -b); }

// Smooth union with blend radius k.
inline float SmoothUnion(float a, float b, float k) {
    float h = glm::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return glm::mix(b, a, h) - k * h * (1.0f - h);
}

} // namespace bw::tools::sdf
