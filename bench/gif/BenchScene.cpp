/*
 * Draws one frame as a pure function of index, fps and size, so frames can be rendered in any
 * order and come out the same. The index becomes a time, and At rebuilds the whole scene for that
 * time by replaying past hits instead of stepping a simulation. Two threads cast rays through
 * Trace and colour them with Shade or, on a miss, Backdrop, sharing the State read-only and
 * writing separate rows of a linear-light buffer. Sparks are added to that buffer once both
 * threads are done, then it is converted to sRGB and the score is blended on top.
 */
#include "BenchScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

namespace bw::bench {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Inf = std::numeric_limits<double>::infinity();

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not be zero, because its length is the divisor.
V3 Normalise(V3 a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

// Rotation about x by angle (the wheel's tilt towards the camera).
V3 RotX(V3 v, double a) {
    // A positive angle turns +y towards +z. Rotating by -Tilt undoes Tilt, which is how Trace
    // enters the wheel's frame and brings normals back out.
    const double c = std::cos(a), s = std::sin(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

// Maps n to a fixed value in [0, 1): the low 24 bits of the mix divided by 2^24. The same n gives
// the same value in each frame, so discs and sparks keep their paths.
double Hash(int n) {
    uint32_t h = uint32_t(n) * 2654435761u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0x1000000);
}

constexpr double Tilt = 0.22;       // radians
constexpr double WheelRadius = 1.0; // world units
constexpr double WheelHalfDepth = 0.15;
constexpr double TipRadius = 0.88;  // how deep a stuck knife's tip sits
constexpr double FirstThrow = 0.45; // seconds
constexpr double ThrowEvery = 1.15; // seconds
constexpr double Flight = 0.3;      // seconds from launch to hit
constexpr double RestTipY = -1.7;   // world y of the waiting knife's tip
const V3 Camera = {0, 0, 7.5};
constexpr double HalfFov = 0.42; // radians, vertical

double Spin(double t) { return 1.7 * t + 0.9 * std::sin(0.8 * t) + 0.35 * std::sin(2.6 * t); }
// Hit 0 lands at 0.45 + 0.3 = 0.75 s, hit 1 at 1.90 s.
double HitTime(int k) { return FirstThrow + k * ThrowEvery + Flight; }

struct Knife {
    V3 Tip, Axis, Side; // tip position, unit axis from tip to butt, unit side; the frame the knife lives in
};

struct State {
    double T = 0;
    double Theta = 0;
    V3 Centre;
    std::vector<double> Stuck; // wheel-local angles of the stuck knives
    bool Flying = false;
    double FlyTipY = RestTipY;
    int Hits = 0;
};

State At(double t) {
    State s;
    s.T = t;
    s.Theta = Spin(t);
    // These three are there from the start and do not count as Hits.
    s.Stuck = {0.5, 2.5, 4.3};
    double recoil = 0;
    for (int k = 0; HitTime(k) <= t; ++k) {
        // Solves local + Spin(hit time) = -pi/2, so at the moment of the hit the knife points
        // straight down, where it came from. Afterwards it turns with the wheel, because Trace
        // adds the current Theta.
        s.Stuck.push_back(-Pi / 2 - Spin(HitTime(k)));
        // Each hit kicks the wheel up by 0.07, and the kick fades fast: 0.1 s later about 0.012 is
        // left.
        recoil += 0.07 * std::exp(-(t - HitTime(k)) * 18.0);
        ++s.Hits;
    }
    s.Centre = {0, 1.15 + recoil, 0};
    // Height of the wheel's lowest point at TipRadius after the tilt. It includes the recoil, so
    // the flight ends where the wheel really is.
    const double hitTipY = s.Centre.y - std::cos(Tilt) * TipRadius;
    // Before the first throw k is negative (t = 0 gives -1). The clamp below then leaves since
    // negative, which is why the flight test also checks t against FirstThrow.
    const int k = int(std::floor((t - FirstThrow) / ThrowEvery));
    const double since = t - (FirstThrow + std::max(0, k) * ThrowEvery);
    if (t >= FirstThrow && since < Flight) {
        s.Flying = true;
        const double u = since / Flight;
        // The factor runs from 0 to 1 with zero speed at launch, so the knife accelerates into the
        // wheel: at u = 0.5 it has covered 0.25 * 0.8 = 0.2 of the way.
        s.FlyTipY = RestTipY + (hitTipY - RestTipY) * u * u * (0.6 + 0.4 * u) / 1.0;
    } else {
        // The next knife slides up into the launcher after a hit, then bobs gently.
        const double back = t < FirstThrow ? 1.0 : std::min(1.0, (since - Flight) / 0.25);
        // Right after a hit back is 0 and the tip is 0.9 below its rest height; 0.25 s later back
        // is 1 and only the bob remains. Before the first throw back is 1 from the start.
        s.FlyTipY = RestTipY - 0.9 * (1 - back) * (1 - back) + 0.04 * std::sin(t * 4.0);
    }
    return s;
}

struct Hit {
    // Infinity means nothing was hit. Surfaces replace the record only when they are nearer, so
    // the order in which they are tested does not matter.
    double T = Inf;
    V3 Normal; // world
    V3 Albedo;
    double Spec = 0;
    double Shininess = 16;
};

// A knife part: box along the axis from s0 to s1, half-width hw, half-depth hd; taper narrows the tip.
bool HitKnifePart(const Knife& knife, V3 o, V3 d, double s0, double s1, double hw, double hd, bool taper, double& tOut,
                  V3& nLocal, double& sOut) {
    // Axis and Side must be unit length and perpendicular. Only then do the dot products below
    // give true coordinates in the knife's frame.
    const V3 w = Cross(knife.Axis, knife.Side);
    const V3 rel = o - knife.Tip;
    const double ol[3] = {Dot(rel, knife.Axis), Dot(rel, knife.Side), Dot(rel, w)};
    const double dl[3] = {Dot(d, knife.Axis), Dot(d, knife.Side), Dot(d, w)};
    const double lo[3] = {s0, -hw, -hd}, hi[3] = {s1, hw, hd};
    double tNear = -Inf, tFar = Inf;
    int axis = 0;
    double sign = 1;
    // Slab test: the ray is inside the box from its latest entry to its earliest exit, and misses
    // when the entry comes after the exit. The slab entered last gives the face that was hit.
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces cannot be divided by its direction. It can only hit
        // if it already starts between them.
        if (std::abs(dl[i]) < 1e-12) {
            if (ol[i] < lo[i] || ol[i] > hi[i]) return false;
            continue;
        }
        double t0 = (lo[i] - ol[i]) / dl[i], t1 = (hi[i] - ol[i]) / dl[i];
        // The outward normal is negative when the ray comes in through the low face; a swap means
        // it came in through the high one.
        double sg = -1;
        if (t0 > t1) std::swap(t0, t1), sg = 1;
        if (t0 > tNear) tNear = t0, axis = i, sign = sg;
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    // A box behind the origin, or one that contains it, counts as a miss.
    if (tNear <= 1e-6) return false;
    const double s = ol[0] + tNear * dl[0];
    const double v = ol[1] + tNear * dl[1];
    // The allowed half-width grows with the distance s from the tip: about 9% of hw at s = 0, all
    // of it from s = 0.145 on.
    if (taper && std::abs(v) > hw * std::min(1.0, (s + 0.015) / 0.16)) return false;
    const V3 axes[3] = {knife.Axis, knife.Side, w};
    nLocal = axes[axis] * sign;
    tOut = tNear;
    sOut = s;
    return true;
}

// The ray must be given in the frame the knife is described in. The wheel's frame differs from the
// world only by a shift and a rotation, so t means the same distance in both and can be compared
// with hit.T.
void TraceKnife(const Knife& knife, V3 o, V3 d, bool wheelFrame, Hit& hit) {
    struct Part {
        double S0, S1, Hw, Hd;
        bool Taper;
        V3 Albedo;
        double Spec, Shininess;
    };
    // Distances run from the tip. The second part starts at 0.40, before the first ends at 0.42,
    // so no gap shows between them.
    static const Part parts[] = {
        {0.0, 0.42, 0.055, 0.014, true, {0.74, 0.76, 0.80}, 0.9, 70},
        {0.40, 0.46, 0.13, 0.045, false, {0.80, 0.62, 0.18}, 0.6, 40},
        {0.46, 0.82, 0.075, 0.055, false, {0.45, 0.07, 0.09}, 0.25, 12},
    };
    for (const Part& p : parts) {
        double t = 0, s = 0;
        V3 n;
        // The call must stay on the left of the test, since it fills in t.
        if (!HitKnifePart(knife, o, d, p.S0, p.S1, p.Hw, p.Hd, p.Taper, t, n, s) || t >= hit.T) continue;
        hit.T = t;
        // Shade works in world space, so normals found in the wheel's frame are tilted back.
        hit.Normal = wheelFrame ? RotX(n, Tilt) : n;
        hit.Albedo = p.Albedo;
        // Only the part starting at 0.46 gets bands: the comparison gives 0 or 1, so the
        // brightness is 0.8 or 1.0.
        if (p.S0 > 0.45) hit.Albedo = hit.Albedo * (0.8 + 0.2 * (std::sin(s * 90) > 0));
        hit.Spec = p.Spec;
        hit.Shininess = p.Shininess;
    }
}

// phi is measured on the wheel itself, with the spin already taken off, so the pattern turns with
// it.
V3 WheelFace(double r, double phi) {
    // fmod keeps the sign of its dividend, so ten whole turns are added first; phi must lie above
    // -20 pi. A phi of -pi/2 gives seg 6, within the range 0 to 8.
    const double seg = std::fmod(phi + 20 * Pi, 2 * Pi) / (2 * Pi / 8);
    const int index = int(seg);
    V3 colour = index % 2 ? V3{0.80, 0.36, 0.12} : V3{0.93, 0.70, 0.30};
    const double grain = 0.86 + 0.14 * std::sin(r * 60 + 2.2 * std::sin(phi * 3 + r * 9));
    colour = colour * grain;
    // Scaling by r keeps the dark seams equally wide from hub to rim; without it they would spread
    // like wedges.
    const double edge = std::min(seg - index, 1 - (seg - index)) * r;
    if (edge < 0.012) colour = colour * 0.45;
    // From here on the colour is replaced, not tinted, so the rings and the hub cover grain and
    // seams.
    if (r > 0.9 * WheelRadius) colour = V3{0.26, 0.12, 0.05};
    if (r > 0.875 * WheelRadius && r <= 0.9 * WheelRadius) colour = V3{0.85, 0.66, 0.22};
    if (r < 0.2) colour = r < 0.17 ? V3{0.62, 0.64, 0.68} : V3{0.15, 0.1, 0.08};
    return colour;
}

// Returns the nearest surface along the ray, or a Hit with T still infinite. d must be unit
// length, because the closest approach below is found without dividing by its square.
Hit Trace(const State& s, V3 o, V3 d) {
    Hit hit;
    // Wheel and its knives, in the wheel's frame (tilted, not spun).
    const V3 ow = RotX(o - s.Centre, -Tilt);
    const V3 dw = RotX(d, -Tilt);
    const double closest = Dot(ow * -1.0, dw);
    const V3 near = ow + dw * closest;
    // Cheap rejection of rays that pass the wheel by. A stuck knife reaches 0.88 + 0.82 = 1.70
    // from the centre, so a radius of 1.9 covers them; longer knives would need a larger one.
    if (Dot(near, near) < 1.9 * 1.9) {
        for (double sign : {1.0, -1.0}) {
            // A ray parallel to the two flat faces meets neither.
            if (std::abs(dw.z) < 1e-12) break;
            const double t = (sign * WheelHalfDepth - ow.z) / dw.z;
            const V3 p = ow + dw * t;
            if (t > 1e-6 && t < hit.T && p.x * p.x + p.y * p.y <= WheelRadius * WheelRadius) {
                const double r = std::sqrt(p.x * p.x + p.y * p.y);
                const double phi = std::atan2(p.y, p.x) - s.Theta;
                hit.T = t;
                hit.Normal = RotX({0, 0, sign}, Tilt);
                hit.Albedo = WheelFace(r, phi);
                hit.Spec = r < 0.17 ? 0.8 : 0.12;
                hit.Shininess = r < 0.17 ? 50 : 10;
            }
        }
        const double a = dw.x * dw.x + dw.y * dw.y;
        const double b = 2 * (ow.x * dw.x + ow.y * dw.y);
        const double c = ow.x * ow.x + ow.y * ow.y - WheelRadius * WheelRadius;
        const double disc = b * b - 4 * a * c;
        if (a > 1e-12 && disc >= 0) {
            // Only the nearer root is needed, as the rim is seen from outside. The check on a
            // keeps rays along the wheel's axis from dividing by zero.
            const double t = (-b - std::sqrt(disc)) / (2 * a);
            const V3 p = ow + dw * t;
            if (t > 1e-6 && t < hit.T && std::abs(p.z) <= WheelHalfDepth) {
                const double phi = std::atan2(p.y, p.x) - s.Theta;
                hit.T = t;
                hit.Normal = RotX({p.x / WheelRadius, p.y / WheelRadius, 0}, Tilt);
                hit.Albedo = V3{0.32, 0.16, 0.07} * (0.75 + 0.25 * (std::sin(phi * 48) > 0));
                hit.Spec = 0.1;
                hit.Shininess = 8;
            }
        }
        for (double local : s.Stuck) {
            // Turns the wheel-local angle into the current one. The tip sits inside the rim and
            // the axis points outwards; the side vector is the axis turned by 90 degrees, as
            // HitKnifePart requires.
            const double a2 = local + s.Theta;
            const V3 axis = {std::cos(a2), std::sin(a2), 0};
            TraceKnife({axis * TipRadius, axis, {-axis.y, axis.x, 0}}, ow, dw, true, hit);
        }
    }
    // The thrown or waiting knife, upright in world space, in the plane its hit lies in.
    TraceKnife({{0, s.FlyTipY, -std::sin(Tilt) * TipRadius}, {0, -1, 0}, {1, 0, 0}}, o, d, false, hit);
    return hit;
}

V3 Shade(const Hit& hit, V3 d) {
    const V3 light = Normalise({-0.45, 0.7, 0.6});
    const V3 view = d * -1.0;
    const V3 half = Normalise(light + view);
    const double diffuse = std::max(0.0, Dot(hit.Normal, light));
    const double spec = std::pow(std::max(0.0, Dot(hit.Normal, half)), hit.Shininess) * hit.Spec;
    // Grows towards the silhouette and is zero where the surface faces the camera. The sum
    // returned may exceed 1; ToSrgb clamps it.
    const double rim = std::pow(1 - std::max(0.0, Dot(hit.Normal, view)), 3) * 0.18;
    return hit.Albedo * (0.22 + 0.9 * diffuse) + V3{1, 0.96, 0.9} * spec + V3{0.3, 0.45, 1.0} * rim;
}

V3 Backdrop(double sx, double sy, double t, double aspect) {
    // sx, sy in 0..1 from the top left.
    V3 c = V3{0.05, 0.035, 0.14} * (1 - sy) + V3{0.012, 0.025, 0.06} * sy;
    // Horizontal distances are scaled by the aspect so that the glow and the discs stay round.
    const double gx = (sx - 0.5) * aspect, gy = sy - 0.33;
    c = c + V3{0.16, 0.08, 0.26} * std::exp(-(gx * gx + gy * gy) / (0.3 * 0.3));
    for (int i = 0; i < 9; ++i) {
        const double bx = Hash(i * 3 + 1) * aspect;
        // Each disc rises from 1.1 to -0.1 and wraps round. Its radius stays below 0.09, so the
        // jump happens outside the picture.
        const double by = 1.1 - std::fmod(Hash(i * 3 + 2) + t * (0.015 + 0.03 * Hash(i * 3 + 3)), 1.2);
        const double radius = 0.03 + 0.06 * Hash(i * 7 + 5);
        const double dist = std::hypot(sx * aspect - bx, sy - by);
        const double edge = std::clamp((radius - dist) / 0.006, 0.0, 1.0);
        c = c + V3{0.22, 0.18, 0.45} * (0.1 * edge);
    }
    return c;
}

// Projects a world point to pixel coordinates.
void Project(V3 p, int width, int height, double& px, double& py) {
    // Inverse of the ray set-up in RenderSceneFrame: both must use the same Camera and HalfFov, or
    // the sparks drift off the wheel. The point must lie in front of the camera.
    const double aspect = double(width) / height;
    const double depth = Camera.z - p.z;
    const double ny = (p.y - Camera.y) / depth / std::tan(HalfFov);
    const double nx = (p.x - Camera.x) / depth / (std::tan(HalfFov) * aspect);
    px = (nx * 0.5 + 0.5) * width;
    py = (0.5 - ny * 0.5) * height;
}

void AddSparks(const State& s, std::vector<double>& linear, int width, int height) {
    // Speeds and sizes are given for a picture 270 pixels wide.
    const double scale = width / 270.0;
    for (int k = 0; HitTime(k) <= s.T; ++k) {
        const double age = s.T - HitTime(k);
        // Hits run from oldest to newest, so a faded one is skipped and the loop goes on to later
        // ones.
        if (age > 0.45) continue;
        // Uses the wheel's position at the hit, not now, so the burst's origin stays put while the
        // recoil dies away.
        const State atHit = At(HitTime(k));
        double hx = 0, hy = 0;
        Project(atHit.Centre + RotX({0, -WheelRadius, 0}, Tilt), width, height, hx, hy);
        for (int i = 0; i < 16; ++i) {
            // Angles from 1.1 pi to 1.9 pi have a negative sine, and y grows downwards in the
            // image, so the sparks fly down and to the sides.
            const double angle = Pi * (1.1 + 0.8 * Hash(k * 100 + i));
            const double speed = (160 + 260 * Hash(k * 100 + i + 50)) * scale;
            const double x = hx + std::cos(angle) * speed * age;
            const double y = hy - std::sin(angle) * speed * age + 700 * scale * age * age;
            const double strength = 1.6 * (1 - age / 0.45) * (1 - age / 0.45);
            const double radius = 1.6 * scale;
            // At four radii the glow is down to e^-16, so the square cut-off cannot be seen.
            for (int py = int(y - 4 * radius); py <= int(y + 4 * radius); ++py)
                for (int px = int(x - 4 * radius); px <= int(x + 4 * radius); ++px) {
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    const double d2 =
                        ((px + 0.5 - x) * (px + 0.5 - x) + (py + 0.5 - y) * (py + 0.5 - y)) / (radius * radius);
                    const double g = strength * std::exp(-d2);
                    double* p = linear.data() + (size_t(py) * width + px) * 3;
                    p[0] += g * 1.0, p[1] += g * 0.72, p[2] += g * 0.3;
                }
        }
    }
}

// Seven-segment score at the top centre, drawn over the sRGB image.
void DrawScore(int score, std::vector<uint8_t>& rgba, int width, int height) {
    // Indexed by digit; bit n switches on rects[n], so both tables must keep the same order. The
    // score must not be negative, as a minus sign would index outside the table.
    static const int segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const std::string text = std::to_string(score);
    const double digitH = height * 0.07, digitW = digitH * 0.55, thick = digitH * 0.13, gap = digitW * 0.45;
    const double total = text.size() * digitW + (text.size() - 1) * gap;
    const double top = height * 0.06;
    for (size_t i = 0; i < text.size(); ++i) {
        const int mask = segments[text[i] - '0'];
        const double left = (width - total) / 2 + i * (digitW + gap);
        // a, b, c, d, e, f, g as rectangles (x0, y0, x1, y1) in digit units.
        const double rects[7][4] = {{0, 0, 1, 0},   {1, 0, 1, 0.5}, {1, 0.5, 1, 1},  {0, 1, 1, 1},
                                    {0, 0.5, 0, 1}, {0, 0, 0, 0.5}, {0, 0.5, 1, 0.5}};
        for (int sgm = 0; sgm < 7; ++sgm) {
            if (!(mask >> sgm & 1)) continue;
            // The rectangles are bare lines; half the thickness is added on each side, which also
            // makes strokes overlap at the corners.
            const double x0 = left + rects[sgm][0] * digitW - thick / 2, x1 = left + rects[sgm][2] * digitW + thick / 2;
            const double y0 = top + rects[sgm][1] * digitH - thick / 2, y1 = top + rects[sgm][3] * digitH + thick / 2;
            for (int y = int(y0); y <= int(y1 + 1); ++y)
                for (int x = int(x0); x <= int(x1 + 1); ++x) {
                    if (x < 0 || y < 0 || x >= width || y >= height) continue;
                    // The share of the pixel that the stroke covers, as width times height, which
                    // smooths the edges. With x0 = 10.25, pixel 10 is covered by 0.75 across.
                    const double cover = std::clamp(std::min(x + 1.0, x1) - std::max(double(x), x0), 0.0, 1.0) *
                                         std::clamp(std::min(y + 1.0, y1) - std::max(double(y), y0), 0.0, 1.0);
                    uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
                    for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] + (250 - p[c]) * cover);
                }
        }
    }
}

uint8_t ToSrgb(double linear) {
    // Highlights and sparks can push the light above 1, which would overflow the byte.
    linear = std::clamp(linear, 0.0, 1.0);
    const double s = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return uint8_t(std::lround(s * 255));
}

} // namespace

std::vector<uint8_t> RenderSceneFrame(int index, double fps, int width, int height) {
    const State s = At(index / fps);
    const double aspect = double(width) / height;
    std::vector<double> linear(size_t(width) * height * 3);
    // Fills rows begin to end - 1 and writes nothing else, so two calls on separate ranges can run
    // at once.
    const auto rows = [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            for (int x = 0; x < width; ++x) {
                V3 sum;
                for (int sy = 0; sy < 2; ++sy)
                    for (int sx = 0; sx < 2; ++sx) {
                        // The samples sit at 0.25 and 0.75 of the pixel in both directions.
                        const double u = (x + 0.25 + 0.5 * sx) / width, v = (y + 0.25 + 0.5 * sy) / height;
                        const V3 d =
                            Normalise({(u * 2 - 1) * std::tan(HalfFov) * aspect, (1 - v * 2) * std::tan(HalfFov), -1});
                        const Hit hit = Trace(s, Camera, d);
                        sum = sum + (hit.T < Inf ? Shade(hit, d) : Backdrop(u, v, s.T, aspect));
                    }
                double* p = linear.data() + (size_t(y) * width + x) * 3;
                // Averaged as linear light, before the sRGB curve, so that edges keep the right
                // brightness.
                p[0] = sum.x / 4, p[1] = sum.y / 4, p[2] = sum.z / 4;
            }
    };
    std::thread half(rows, 0, height / 2);
    rows(height / 2, height);
    // AddSparks adds to these pixels, so both halves must be finished first.
    half.join();
    AddSparks(s, linear, width, height);

    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rgba[i * 4 + 0] = ToSrgb(linear[i * 3 + 0]);
        rgba[i * 4 + 1] = ToSrgb(linear[i * 3 + 1]);
        rgba[i * 4 + 2] = ToSrgb(linear[i * 3 + 2]);
        rgba[i * 4 + 3] = 255;
    }
    DrawScore(s.Hits, rgba, width, height);
    return rgba;
}

} // namespace bw::bench
