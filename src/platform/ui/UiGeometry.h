// UI geometry: rectangles and the 2D affine placements of UI elements.
// Canvas units are reference pixels (the canvas's reference size, 1080 x 1920
// by default), y up, origin at the bottom-left of the canvas. Screen units are
// window pixels, y up, origin at the bottom-left, as touches report them.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/core/Math.h"

namespace bw {

// An axis-aligned rectangle by its lower-left and upper-right corners.
struct UiRect {
    Vec2 Min{0.0f};
    Vec2 Max{0.0f};

    float Width() const { return Max.x - Min.x; }
    float Height() const { return Max.y - Min.y; }
    Vec2 Size() const { return Max - Min; }
    Vec2 Center() const { return (Min + Max) * 0.5f; }
    // Whether p lies inside (edges included).
    bool Contains(Vec2 p) const { return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y; }
    // The point at a fraction of the rectangle (0,0 lower-left, 1,1 upper-right).
    Vec2 At(Vec2 fraction) const { return Min + Size() * fraction; }
};

// A 2D affine map (column-major 3x3, the last row 0 0 1).
using Affine2 = glm::mat3;

inline Vec2 Apply(const Affine2& m, Vec2 p) { return Vec2(m * Vec3(p, 1.0f)); }

inline Affine2 Translate2(Vec2 t) {
    Affine2 m(1.0f);
    m[2] = Vec3(t, 1.0f);
    return m;
}

inline Affine2 Scale2(Vec2 s) {
    Affine2 m(1.0f);
    m[0][0] = s.x;
    m[1][1] = s.y;
    return m;
}

// Rotation by radians, counter-clockwise.
inline Affine2 Rotate2(float radians) {
    Affine2 m(1.0f);
    float c = std::cos(radians), s = std::sin(radians);
    m[0] = Vec3(c, s, 0);
    m[1] = Vec3(-s, c, 0);
    return m;
}

// The axis-aligned bounds of a rectangle mapped by m.
inline UiRect Bounds(const Affine2& m, const UiRect& r) {
    Vec2 c[4] = {Apply(m, r.Min), Apply(m, {r.Max.x, r.Min.y}), Apply(m, r.Max), Apply(m, {r.Min.x, r.Max.y})};
    UiRect out{c[0], c[0]};
    for (Vec2 p : c) {
        out.Min = glm::min(out.Min, p);
        out.Max = glm::max(out.Max, p);
    }
    return out;
}

} // namespace bw
