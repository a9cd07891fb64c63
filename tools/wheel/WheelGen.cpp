// bw_gen_wheel: the wheel mesh and its four pattern masks.
//
// The wheel is a puck of radius 1 and thickness 0.3 (z from -0.15 to +0.15)
// with a rounded rim, its face looking along +Z. UVs are polar (u = angle /
// 2 pi from +X counter-clockwise, v = distance from the axis), so the rim
// shows the outermost band of the pattern. The pattern
// masks are laid out in that polar space: column = angle, row = radius (row 0
// at the centre); their red, green and blue channels weight the three scheme
// colours the wheel shader mixes, and add up to one in every pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "common/Canvas.h"
#include "common/FileIo.h"
#include "common/GltfWriter.h"
#include "common/Shapes.h"

using namespace bw::tools;

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float Tau = 2.0f * Pi;
constexpr int WheelSegments = 96;
constexpr float Radius = 1.0f;
constexpr float HalfThickness = 0.15f;
constexpr float Bevel = 0.05f;
constexpr int BevelSteps = 4;
constexpr int PatternSize = 512;

Mesh BuildWheel() {
    // Profile from the front centre round the rim to the back centre. v is the
    // distance from the axis, held just inside 1 on the rim so a repeating
    // sampler never reaches across to the centre's row.
    const float vMax = 0.998f;
    auto v = [vMax](float r) { return std::min(r, vMax); };
    std::vector<ProfilePoint> prof;
    const int faceRings = 12;
    const float faceEdge = Radius - Bevel;
    for (int k = 0; k <= faceRings; ++k) {
        float r = faceEdge * static_cast<float>(k) / faceRings;
        prof.push_back({r, HalfThickness, {0.0f, 1.0f}, v(r)});
    }
    for (int k = 1; k <= BevelSteps; ++k) {
        float t = static_cast<float>(k) / BevelSteps * Pi / 2.0f;
        float r = faceEdge + Bevel * std::sin(t);
        prof.push_back({r, HalfThickness - Bevel + Bevel * std::cos(t), {std::sin(t), std::cos(t)}, v(r)});
    }
    for (int k = 0; k < BevelSteps; ++k) {
        float t = Pi / 2.0f + static_cast<float>(k + 1) / BevelSteps * Pi / 2.0f;
        if (k == 0) prof.push_back({Radius, -HalfThickness + Bevel, {1.0f, 0.0f}, vMax});
        float r = faceEdge + Bevel * std::sin(t);
        prof.push_back({r, -HalfThickness + Bevel + Bevel * std::cos(t), {std::sin(t), std::cos(t)}, v(r)});
    }
    for (int k = faceRings - 1; k >= 0; --k) {
        float r = faceEdge * static_cast<float>(k) / faceRings;
        prof.push_back({r, -HalfThickness, {0.0f, -1.0f}, v(r)});
    }
    // The front face and its rim edge share normals where they meet, so one lathe
    // gives a puck that is flat on the face and round at the rim.
    LatheDef def{.Profile = prof,
                 .Segments = WheelSegments,
                 .Around = Axis::Z,
                 .Scale = {1.0f, 1.0f},
                 .Color = glm::vec4(1.0f),
                 .AngleOffset = 0.0f};
    Soup soup = Lathe(def);
    Mesh mesh{"wheel", {Weld(soup)}};
    return mesh;
}

// Which of the three colours a point of the wheel face shows: 0 = R, 1 = G, 2 = B.
using PatternFn = std::function<int(float angle, float radius)>;

int Segments(float a, float r) {
    // Studs round the rim band, like the bulbs of a fairground wheel.
    glm::vec2 p = r * glm::vec2(std::cos(a), std::sin(a));
    for (int i = 0; i < 16 && std::abs(r - 0.94f) < 0.03f; ++i) {
        float aa = (static_cast<float>(i) + 0.5f) / 16.0f * Tau;
        if (glm::length(p - 0.94f * glm::vec2(std::cos(aa), std::sin(aa))) < 0.028f) return i % 2;
    }
    if (r > 0.885f) return 2;
    if (r < 0.16f) return 2;
    int wedge = static_cast<int>(std::floor(a / (Tau / 8.0f)));
    return wedge % 2;
}

int Rings(float a, float r) {
    // Bands narrow towards the rim, where the target leaves the wheel visible; the
    // edges wave gently so the rings read as turning.
    float wave = 0.008f * r * std::sin(a * 16.0f);
    float rr = r + wave;
    const float edges[] = {0.12f, 0.26f, 0.40f, 0.52f, 0.62f, 0.70f, 0.765f, 0.82f, 0.87f, 0.915f, 0.955f};
    int band = 0;
    for (float e : edges)
        if (rr > e) ++band;
    if (band == 11) return 2;
    return band % 3;
}

int Star(float a, float r) {
    if (r > 0.94f) return 2;
    if (r > 0.925f) return 1;
    // Twelve points reaching into the visible band, with thin rays between them.
    const float points = 12.0f;
    float f = std::fmod(a / Tau * points + 10.0f * points, 1.0f);
    float tri = std::abs(f - 0.5f) * 2.0f; // 1 at a point's centre, 0 between points
    float starR = 0.56f + 0.36f * tri * tri;
    if (r < starR) return 0;
    float between = std::abs(tri);
    if (between < 0.06f && r < 0.90f) return 2;
    return 1;
}

int Dots(float a, float r) {
    // Dots are round on the wheel itself, so test them in the face's own plane.
    glm::vec2 p = r * glm::vec2(std::cos(a), std::sin(a));
    if (r > 0.95f) return 0;
    const int count = 18;
    for (int ring = 0; ring < 2; ++ring) {
        float rr = ring == 0 ? 0.835f : 0.5f;
        int n = ring == 0 ? count : 10;
        float rad = ring == 0 ? 0.06f : 0.07f;
        float offset = ring == 0 ? 0.0f : 0.5f;
        if (std::abs(r - rr) > rad) continue;
        for (int i = 0; i < n; ++i) {
            float aa = (static_cast<float>(i) + offset) / n * Tau;
            if (glm::length(p - rr * glm::vec2(std::cos(aa), std::sin(aa))) < rad) return 2;
        }
    }
    if (r > 0.76f) return 1;
    // Polar checker under the target and round the hub.
    int sector = static_cast<int>(std::floor(a / (Tau / 16.0f)));
    int band = static_cast<int>(std::floor(r / 0.19f));
    return (sector + band) % 2;
}

Canvas BuildPattern(const PatternFn& fn) {
    Canvas canvas(PatternSize, PatternSize, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), {0.0f, 0.0f}, {1.0f, 1.0f}, true);
    const int ss = 4; // supersamples per axis
    for (int y = 0; y < PatternSize; ++y)
        for (int x = 0; x < PatternSize; ++x) {
            int counts[3] = {0, 0, 0};
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / ss) / PatternSize;
                    float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / ss) / PatternSize;
                    counts[fn(u * Tau, v)]++;
                }
            // Whole 255ths that add up exactly, so the shader's weights always sum to one.
            int total = ss * ss;
            int r = (counts[0] * 255 + total / 2) / total;
            int g = (counts[1] * 255 + total / 2) / total;
            if (r + g > 255) g = 255 - r;
            int b = 255 - r - g;
            canvas.Set(x, y, glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
        }
    return canvas;
}

} // namespace

int main(int argc, char** argv) {
    const char* tool = "bw_gen_wheel";
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", tool);
        return 2;
    }
    const std::string root = argv[1];
    std::string error;
    if (!WriteGltf(JoinPath(root, "meshes/wheel.gltf"), BuildWheel(), error)) return ReportFailure(tool, error);
    const PatternFn patterns[4] = {Segments, Rings, Star, Dots};
    for (int i = 0; i < 4; ++i) {
        std::string path = JoinPath(root, "textures/wheel_pattern_" + std::to_string(i) + ".png");
        if (!BuildPattern(patterns[i]).WritePng(path, error)) return ReportFailure(tool, error);
    }
    return 0;
}
