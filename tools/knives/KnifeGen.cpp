// bw_gen_knives: the throwable knives. Each knife points its tip along +Y with
// its origin 0.12 below the tip (the depth it sinks into the wheel), is centred
// on x and z, and is 0.8 to 0.9 long. Colours are in COLOR_0 (steel blades,
// coloured handles); UVs are a planar front projection (u = x + 0.5,
// v = 0.5 - y) that no knife texture relies on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "KnifeParts.h"
#include "common/Color.h"
#include "common/FileIo.h"
#include "common/GltfWriter.h"
#include "common/Shapes.h"

using namespace bw::tools;

namespace {

// Builds six knives, each as one list of coloured triangles, and writes each to its own glTF file.
// A knife function makes the blade first, through Outline and Blade or through DiamondBlade, then
// appends guard, grip and rivets as separate solids, with no cutting of one by another. Patterned
// parts are painted before they are appended, because painting recolours a whole list. Finish then
// adds the UVs and welds the result into a named mesh, and main uses that name for the file.
constexpr float Tip = 0.12f;
constexpr float Pi = 3.14159265f;

struct Steel {
    glm::vec4 Face, Edge, Spine;
};

const Steel Bright{Linear(0xB9C6D3), Linear(0xF2F6FA), Linear(0x8A97A6)};
const Steel Gunmetal{Linear(0x5A6472), Linear(0xD5DCE4), Linear(0x434B57)};
const Steel Dark{Linear(0x98A4B1), Linear(0xEEF3F7), Linear(0x6F7B89)};

// Collects an outline with, per vertex, whether it is cutting edge and how wide its grind is.
struct Outline {
    Polygon P;
    std::vector<bool> Sharp;
    std::vector<float> Grind;

    // The three lists grow together because Blade looks up Sharp and Grind by the index of the
    // outline point. Points go in counter-clockwise: up the right side, over the tip and down the
    // left.
    void Add(glm::vec2 p, bool sharp, float grind) {
        P.push_back(p);
        Sharp.push_back(sharp);
        Grind.push_back(grind);
    }
    // The count starts at 1, so a itself is not added and must already be the last point. With 4
    // steps the new points lie at 0.25, 0.5, 0.75 and 1 along the curve, and all of them, b
    // included, share one sharp and one grind value.
    void AddBezier(glm::vec2 a, glm::vec2 c, glm::vec2 b, int steps, bool sharp, float grind) {
        for (int i = 1; i <= steps; ++i) Add(Bezier(a, c, b, static_cast<float>(i) / steps), sharp, grind);
    }
    BladeDef Def(float thickness, const Steel& steel) const {
        BladeDef d;
        d.Outline = P;
        d.Sharp = Sharp;
        d.Grind = Grind;
        d.Thickness = thickness;
        d.FaceColor = steel.Face;
        d.EdgeColor = steel.Edge;
        d.SpineColor = steel.Spine;
        return d;
    }
};

// The lathe turns around z from -halfDepth to halfDepth, so one rivet shows on both sides of the
// knife. halfDepth has to exceed that of the part around it, or the ends stay buried: the chef's
// rivets use 0.0225 in a handle of 0.021 and stand out by 0.0015.
Soup Rivet(glm::vec2 at, float radius, float halfDepth, glm::vec4 colour) {
    LatheDef def;
    def.Profile = RoundedCylinderProfile(radius, -halfDepth, halfDepth, radius * 0.5f, 2);
    def.Segments = 12;
    def.Around = Axis::Z;
    def.Color = colour;
    Soup s = Lathe(def);
    Translate(s, {at, 0.0f});
    return s;
}

Soup Slab(const Polygon& outline, float halfDepth, float bevel, glm::vec4 front, glm::vec4 side) {
    ExtrudeDef def;
    def.Outline = outline;
    def.Z0 = -halfDepth;
    def.Z1 = halfDepth;
    def.Bevel = bevel;
    def.BevelSteps = 3;
    def.FrontColor = front;
    def.SideColor = side;
    return Extrude(def);
}

// UVs are set on the separate triangles, before Weld joins them. The mapping is not clamped: the
// tip at y = 0.12 gets v = 0.38, but a handle end at y = -0.74 gets v = 1.24.
Mesh Finish(const std::string& name, Soup soup) {
    MapUv(soup, [](glm::vec3 p) { return glm::vec2(p.x + 0.5f, 0.5f - p.y); });
    return Mesh{name, {Weld(soup)}};
}

Mesh Chef() {
    const float heel = -0.375f, spine = -0.046f, edge = 0.058f;
    Outline o;
    // The heel corner is sharp too, so the heel wall tapers from full thickness at the spine to
    // nothing here. The closing side needs no point of its own, as Blade wraps from the last
    // vertex to the first.
    o.Add({edge, heel}, true, 0.016f);
    o.Add({edge - 0.001f, -0.16f}, true, 0.016f);
    o.AddBezier({edge - 0.001f, -0.16f}, {edge + 0.002f, 0.05f}, {-0.036f, Tip}, 12, true, 0.016f);
    o.AddBezier({-0.036f, Tip}, {-0.045f, 0.07f}, {spine, -0.02f}, 4, false, 0.003f);
    o.Add({spine, heel}, false, 0.003f);
    Soup soup = Blade(o.Def(0.022f, Bright));
    // Bolster, then a slab handle with three rivets.
    Append(soup, Slab(RoundedRect({-0.004f, heel - 0.015f}, {0.05f, 0.017f}, 0.008f, 3), 0.016f, 0.006f, Bright.Spine,
                      Bright.Spine));
    // Drawn down the edge side and back up the spine side, then reversed to run counter-clockwise.
    Polygon handle;
    handle.push_back({0.028f, heel - 0.03f});
    AppendBezier(handle, {0.028f, heel - 0.03f}, {0.018f, -0.56f}, {0.03f, -0.715f}, 8);
    AppendBezier(handle, {0.03f, -0.715f}, {0.018f, -0.745f}, {-0.02f, -0.74f}, 5);
    AppendBezier(handle, {-0.02f, -0.74f}, {-0.046f, -0.735f}, {-0.046f, -0.70f}, 4);
    handle.push_back({-0.046f, heel - 0.03f});
    std::reverse(handle.begin(), handle.end());
    const glm::vec4 red = Linear(0xFF5C68), redSide = Linear(0xE0404E); // bright enough to read on the dark backdrop
    Append(soup, Slab(handle, 0.021f, 0.011f, red, redSide));
    for (float y : {-0.47f, -0.575f, -0.675f}) Append(soup, Rivet({-0.008f, y}, 0.0085f, 0.0225f, Bright.Edge));
    return Finish("knife_chef", soup);
}

Mesh Kunai() {
    Polygon right{{0.012f, -0.255f}};
    AppendBezier(right, {0.012f, -0.255f}, {0.028f, -0.22f}, {0.05f, -0.13f}, 6);
    AppendBezier(right, {0.05f, -0.13f}, {0.052f, -0.02f}, {0.0f, Tip}, 14);
    // The ridge keeps its half thickness of 0.013 up to t = 0.75, then falls in a straight line,
    // for example to 0.0052 at t = 0.9. It has to reach zero at t = 1 so that front and back close
    // in a point.
    Soup soup = DiamondBlade(
        right, [](float t) { return 0.013f * std::min(1.0f, (1.0f - t) * 4.0f); }, Gunmetal.Face, Gunmetal.Edge,
        Gunmetal.Spine);
    // Cord-wrapped grip: alternating bands, each slightly swollen.
    const float g0 = -0.25f, g1 = -0.625f;
    const int bands = 9;
    // The fraction of b restarts in each band, so the radius swells from 0.026 at the band's ends
    // to 0.029 in its middle. The 72 rings passed to Grip give 8 per band, enough to show the
    // swell.
    auto radius = [&](float t) {
        float b = t * bands;
        return 0.026f + 0.003f * std::sin(Pi * (b - std::floor(b)));
    };
    // Thick and light enough to read when stuck, on every wheel and the night backdrop.
    Soup grip = Grip(g0, g1, 0.0f, radius, 0.8f, 72, 14, Linear(0x1FB5A8));
    const glm::vec4 teal = Linear(0x2CCFC0), navy = Linear(0xC8F5EF);
    // The band index counts down from g0: at y = -0.30 it is 0.05 / 0.375 * 9 = 1.2, so band 1, an
    // odd one.
    PaintByCentroid(grip, [&](glm::vec3 p) {
        int b = static_cast<int>(std::floor((g0 - p.y) / (g0 - g1) * bands));
        return b % 2 == 0 ? teal : navy;
    });
    Append(soup, grip);
    Append(soup, Torus({0.0f, -0.67f, 0.0f}, 0.04f, 0.011f, 28, 10, Bright.Edge));
    return Finish("knife_kunai", soup);
}

Mesh Cleaver() {
    const float left = -0.066f, right = 0.066f, bottom = -0.30f;
    Outline o;
    o.Add({right, bottom}, false, 0.004f);
    o.Add({right, bottom + 0.02f}, true, 0.03f);
    o.Add({right, 0.09f}, true, 0.03f);
    o.AddBezier({right, 0.09f}, {right, Tip}, {right - 0.03f, Tip}, 5, false, 0.004f);
    o.Add({left + 0.01f, 0.098f}, false, 0.004f);
    o.AddBezier({left + 0.01f, 0.098f}, {left, 0.097f}, {left, 0.085f}, 3, false, 0.004f);
    o.Add({left, bottom}, false, 0.004f);
    Soup soup = Blade(o.Def(0.024f, Dark));
    // The hanging hole, drawn as a dark plug through the blade.
    Append(soup, Rivet({-0.036f, 0.06f}, 0.014f, 0.0128f, Linear(0x1B222C)));
    // This collar spans y = -0.326 to -0.298, so it overlaps both the blade, which ends at -0.30,
    // and the handle, which starts at -0.324, by 0.002.
    Append(soup, Slab(RoundedRect({-0.02f, bottom - 0.012f}, {0.04f, 0.014f}, 0.006f, 3), 0.016f, 0.005f, Dark.Spine,
                      Dark.Spine));
    Polygon handle = RoundedRect({-0.02f, -0.52f}, {0.027f, 0.196f}, 0.02f, 5);
    const glm::vec4 wood = Linear(0xC47A3A), woodSide = Linear(0x8E5224);
    Append(soup, Slab(handle, 0.022f, 0.012f, wood, woodSide));
    for (float y : {-0.40f, -0.64f}) Append(soup, Rivet({-0.02f, y}, 0.009f, 0.0235f, Linear(0xF0C24A)));
    Append(soup, Rivet({-0.02f, -0.685f}, 0.007f, 0.0235f, Linear(0x2A1A10)));
    return Finish("knife_cleaver", soup);
}

Mesh Dagger() {
    const float base = -0.28f;
    Polygon right{{0.036f, base}};
    AppendBezier(right, {0.036f, base}, {0.046f, -0.16f}, {0.0f, Tip}, 18);
    Soup soup = DiamondBlade(
        right, [](float t) { return 0.012f * std::min(1.0f, (1.0f - t) * 5.0f); }, Bright.Face, Bright.Edge,
        Bright.Spine);
    const glm::vec4 gold = Linear(0xF2B632), goldSide = Linear(0xC98A12);
    Append(soup, Slab(RoundedRect({0.0f, base - 0.014f}, {0.058f, 0.013f}, 0.008f, 3), 0.016f, 0.006f, gold, goldSide));
    for (float x : {-0.057f, 0.057f})
        Append(soup, Ellipsoid({x, base - 0.014f, 0.0f}, {0.013f, 0.013f, 0.013f}, 12, 8, gold));
    // Spiral-wrapped grip with gold collars.
    const float g0 = base - 0.025f, g1 = -0.66f;
    Soup grip = Grip(
        g0, g1, 0.0f, [](float t) { return 0.026f + 0.003f * std::sin(Pi * t); }, 0.8f, 48, 16, Linear(0xA277FF));
    const glm::vec4 purple = Linear(0xA277FF), deep = Linear(0xE2D4FF);
    PaintByCentroid(grip, [&](glm::vec3 p) {
        if (p.y > g0 - 0.02f || p.y < g1 + 0.02f) return gold;
        // a is the angle around the grip in turns, from -0.5 to 0.5. Adding it to the height
        // slants the stripes, and where the angle wraps, the jump of one whole turn vanishes in
        // the fraction, so no seam shows. At 0.035 below g0 and a = 0, s is -1.25 and its fraction
        // 0.75, which gives deep; at a = 0.25 the fraction is 0, which gives purple.
        float a = std::atan2(p.z, p.x) / (2.0f * Pi);
        float s = (p.y - g0) / 0.028f + a;
        return s - std::floor(s) < 0.5f ? purple : deep;
    });
    Append(soup, grip);
    Append(soup, Ellipsoid({0.0f, -0.69f, 0.0f}, {0.033f, 0.033f, 0.024f}, 16, 10, gold));
    return Finish("knife_dagger", soup);
}

Mesh Machete() {
    const float base = -0.44f;
    Outline o;
    o.Add({0.03f, base}, false, 0.003f);
    o.Add({0.03f, base + 0.015f}, true, 0.014f);
    o.AddBezier({0.03f, base + 0.015f}, {0.036f, -0.2f}, {0.052f, -0.02f}, 10, true, 0.016f);
    o.AddBezier({0.052f, -0.02f}, {0.058f, 0.07f}, {0.018f, Tip}, 8, true, 0.016f);
    o.Add({-0.034f, 0.058f}, false, 0.003f);
    o.AddBezier({-0.034f, 0.058f}, {-0.03f, -0.2f}, {-0.028f, base}, 8, false, 0.003f);
    Soup soup = Blade(o.Def(0.02f, Bright));
    // Rubber grip with finger grooves and a flared butt.
    const float g0 = base, g1 = -0.74f;
    auto radius = [](float t) {
        // Two full cosine waves fit in the first 55 percent of the grip, so the radius swings
        // between 0.022 and 0.017, lowest near t = 0.14 and 0.41.
        float grooves = t < 0.55f ? 0.0025f * std::cos(t / 0.55f * 4.0f * Pi) : 0.0f;
        float flare = t > 0.8f ? (t - 0.8f) * 0.04f : 0.0f;
        return 0.0195f + grooves + flare;
    };
    Soup grip = Grip(g0, g1, 0.0f, radius, 0.78f, 56, 16, Linear(0x4CC34F));
    const glm::vec4 green = Linear(0x4CC34F), dark = Linear(0x1E5E2A);
    PaintByCentroid(grip, [&](glm::vec3 p) {
        float t = (g0 - p.y) / (g0 - g1);
        return t < 0.06f || t > 0.9f ? dark : green;
    });
    Append(soup, grip);
    Append(soup, Rivet({0.0f, -0.5f}, 0.0075f, 0.0175f, Bright.Edge));
    return Finish("knife_machete", soup);
}

Mesh Katana() {
    const float base = -0.405f, len = Tip - base;
    // Bends the blade towards the spine with the square of the height: no shift at the base,
    // -0.005 halfway and -0.02 at Tip. Edge and spine both follow it, which keeps the width
    // constant along the curve.
    auto centre = [&](float y) {
        float t = (y - base) / len;
        return -0.02f * t * t;
    };
    const float half = 0.021f;
    Outline o;
    const int steps = 18;
    // Edge side (right) from the habaki up, then the angled point, then the spine (left) down.
    for (int i = 0; i <= steps; ++i) {
        float y = base + (0.055f - base) * static_cast<float>(i) / steps;
        o.Add({centre(y) + half, y}, i > 0, i > 0 ? 0.013f : 0.003f);
    }
    o.AddBezier({centre(0.055f) + half, 0.055f}, {centre(0.11f) + half, 0.105f}, {centre(Tip) - half + 0.004f, Tip}, 6,
                true, 0.011f);
    for (int i = steps; i >= 0; --i) {
        float y = base + (0.09f - base) * static_cast<float>(i) / steps;
        o.Add({centre(y) - half, y}, false, 0.003f);
    }
    Soup soup = Blade(o.Def(0.022f, Bright));
    const glm::vec4 gold = Linear(0xF2B632);
    Append(soup, Slab(RoundedRect({0.0f, base - 0.012f}, {0.026f, 0.012f}, 0.004f, 2), 0.0145f, 0.004f, gold,
                      Linear(0xC98A12)));
    // Oval guard with a gold rim.
    LatheDef tsuba;
    tsuba.Profile = RoundedCylinderProfile(0.06f, base - 0.04f, base - 0.024f, 0.005f, 2);
    tsuba.Segments = 32;
    tsuba.Around = Axis::Y;
    tsuba.Scale = {1.0f, 0.38f};
    Soup guard = Lathe(tsuba);
    const glm::vec4 black = Linear(0xC8C8E2); // the fittings: light enough to read on a dark wheel
    // Dividing z by the same 0.38 undoes the flattening, so the rim is measured as on a round
    // disc. Without it z would stay below 0.023, and gold would appear only towards the two ends
    // in x.
    PaintByCentroid(guard,
                    [&](glm::vec3 p) { return glm::length(glm::vec2(p.x, p.z / 0.38f)) > 0.05f ? gold : black; });
    Append(soup, guard);
    // Wrapped hilt: white diamonds between red cords.
    const float g0 = base - 0.04f, g1 = -0.725f;
    Soup grip = Grip(
        g0, g1, 0.0f, [](float t) { return 0.027f + 0.002f * std::sin(Pi * t); }, 0.8f, 64, 24, black);
    const glm::vec4 red = Linear(0xFF8296), white = Linear(0xFFF8EE);
    PaintByCentroid(grip, [&](glm::vec3 p) {
        float t = (g0 - p.y) / (g0 - g1);
        if (t < 0.04f || t > 0.93f) return black;
        // Four cells go round the grip. The factor has to be a whole number, or the pattern would
        // break where the angle wraps.
        float a = std::atan2(p.z, p.x) / (2.0f * Pi) * 4.0f;
        float q = (g0 - p.y) / 0.036f;
        // du and dv are distances from the middle of the cell, each from 0 to 0.5. Limiting their
        // sum gives a diamond: 0.1 + 0.2 is still white, 0.2 + 0.2 is already red.
        float du = std::abs(q - std::floor(q) - 0.5f), dv = std::abs(a - std::floor(a) - 0.5f);
        return du + dv < 0.34f ? white : red;
    });
    Append(soup, grip);
    Append(soup, Ellipsoid({0.0f, -0.73f, 0.0f}, {0.03f, 0.018f, 0.024f}, 16, 8, black));
    return Finish("knife_katana", soup);
}

} // namespace

int main(int argc, char** argv) {
    const char* tool = "bw_gen_knives";
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", tool);
        return 2;
    }
    const std::string root = argv[1];
    std::string error;
    // The list builds all six meshes before the first file is written. A failed write ends the run
    // at once, and files written before it stay on disk.
    for (const Mesh& mesh : {Chef(), Kunai(), Cleaver(), Dagger(), Machete(), Katana()})
        if (!WriteGltf(JoinPath(root, "meshes/" + mesh.Name + ".gltf"), mesh, error)) return ReportFailure(tool, error);
    return 0;
}
