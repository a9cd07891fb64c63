// bw_gen_props: the launcher pedestal, the splash title plate and the hit
// effects (the flash and a chip).
//
// The launcher is a small round pedestal standing on y: its top face at y = 0
// (where the ready knife waits), radius 0.15 at the foot, 0.12 tall. The title
// plate is a chunky rounded slab 2.4 x 0.7 x 0.25 centred on the origin (a gold
// frame with a raised coral panel, front face at z = 0.125), looking along +Z; its front UV is planar (u = x / 2.4 +
// 0.5, v = 0.5 - y / 0.7) so a texture would show upright. The game draws the title text over it.
//
// The hit flash is a flat star in the x-y plane facing +Z, radius 0.5: a soft
// disc and eight rays, white at the centre and fading to transparent at the
// edge through the vertex alpha (drawn additive). The chip is a small
// flat-shaded shard about 0.08 across, white (its material gives the colour).
#include <cmath>
#include <cstdio>
#include <string>

#include "common/Color.h"
#include "common/FileIo.h"
#include "common/GltfWriter.h"
#include "common/Shapes.h"

using namespace bw::tools;

namespace {

constexpr float Pi = 3.14159265f;

Mesh Launcher() {
    // Profile from the top centre down the side to the bottom centre: a rounded
    // cap, a slight waist with a gold band, and a wide rounded foot.
    std::vector<ProfilePoint> prof;
    prof.push_back({0.0f, 0.0f, {0.0f, 1.0f}, 0.0f});
    prof.push_back({0.045f, 0.0f, {0.0f, 1.0f}, 0.05f});
    prof.push_back({0.105f, 0.0f, {0.0f, 1.0f}, 0.1f});
    for (int k = 1; k <= 4; ++k) {
        float t = static_cast<float>(k) / 4.0f * Pi / 2.0f;
        prof.push_back({0.105f + 0.018f * std::sin(t),
                        -0.018f + 0.018f * std::cos(t),
                        {std::sin(t), std::cos(t)},
                        0.1f + 0.1f * static_cast<float>(k) / 4.0f});
    }
    const float waist = 0.112f;
    prof.push_back({waist, -0.05f, {1.0f, 0.05f}, 0.4f});
    prof.push_back({waist + 0.006f, -0.07f, {0.95f, -0.3f}, 0.55f});
    for (int k = 0; k <= 4; ++k) {
        float t = static_cast<float>(k) / 4.0f * Pi / 2.0f; // from facing up-out to facing out-down
        float ny = std::cos(t) * 0.7f, nx = std::sin(t) + 0.3f;
        prof.push_back({0.135f + 0.015f * std::sin(t), -0.085f - 0.02f * (1.0f - std::cos(t)),
                        glm::normalize(glm::vec2(nx, ny)), 0.6f + 0.1f * static_cast<float>(k) / 4.0f});
    }
    prof.push_back({0.15f, -0.11f, {1.0f, 0.0f}, 0.85f});
    prof.push_back({0.143f, -0.12f, {0.5f, -0.85f}, 0.9f});
    prof.push_back({0.0f, -0.12f, {0.0f, -1.0f}, 1.0f});
    LatheDef def;
    def.Profile = prof;
    def.Segments = 40;
    def.Around = Axis::Y;
    Soup soup = Lathe(def);
    const glm::vec4 body = Linear(0x34495E), top = Linear(0x4C6885), gold = Linear(0xFFC83D), foot = Linear(0x283849);
    for (Triangle& t : soup) {
        glm::vec3 c = (t.V[0].Position + t.V[1].Position + t.V[2].Position) / 3.0f;
        float r = glm::length(glm::vec2(c.x, c.z));
        glm::vec4 colour = body;
        if (c.y > -0.001f) colour = r < 0.045f ? gold : top;
        else if (c.y < -0.045f && c.y > -0.072f) colour = gold;
        else if (c.y < -0.1f) colour = foot;
        for (Vertex& v : t.V) v.Color = colour;
    }
    return Mesh{"launcher", {Weld(soup)}};
}

Mesh TitlePlate() {
    // A gold frame with a raised coral panel: two rounded slabs, the panel
    // standing proud of the frame at the front.
    ExtrudeDef frame;
    frame.Outline = RoundedRect({0.0f, 0.0f}, {1.2f, 0.35f}, 0.16f, 8);
    frame.Z0 = -0.125f;
    frame.Z1 = 0.07f;
    frame.Bevel = 0.05f;
    frame.BevelSteps = 4;
    frame.FrontColor = Linear(0xFFC83D);
    frame.SideColor = Linear(0xF2A516);
    ExtrudeDef panel;
    panel.Outline = RoundedRect({0.0f, 0.0f}, {1.115f, 0.265f}, 0.1f, 8);
    panel.Z0 = 0.0f;
    panel.Z1 = 0.125f;
    panel.Bevel = 0.035f;
    panel.BevelSteps = 4;
    panel.FrontColor = Linear(0xFF5A5F);
    panel.SideColor = Linear(0xD9434A);
    Soup soup = Extrude(frame);
    Soup front = Extrude(panel);
    soup.insert(soup.end(), front.begin(), front.end());
    MapUv(soup, [](glm::vec3 p) { return glm::vec2(p.x / 2.4f + 0.5f, 0.5f - p.y / 0.7f); });
    return Mesh{"title_plate", {Weld(soup)}};
}

Mesh HitFlash() {
    Soup soup;
    const glm::vec4 hot{1.0f, 0.96f, 0.85f, 1.0f}, warm{1.0f, 0.82f, 0.5f, 0.4f}, edge{1.0f, 0.7f, 0.3f, 0.0f};
    const int segments = 24;
    const float core = 0.2f, halo = 0.34f;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2.0f * Pi * float(i) / float(segments), a1 = 2.0f * Pi * float(i + 1) / float(segments);
        glm::vec3 c0(std::cos(a0), std::sin(a0), 0.0f), c1(std::cos(a1), std::sin(a1), 0.0f);
        Triangle inner{{{glm::vec3(0.0f), {0, 0, 1}, {}, hot},
                        {c0 * core, {0, 0, 1}, {}, warm},
                        {c1 * core, {0, 0, 1}, {}, warm}}};
        soup.push_back(inner);
        Triangle outA{
            {{c0 * core, {0, 0, 1}, {}, warm}, {c0 * halo, {0, 0, 1}, {}, edge}, {c1 * halo, {0, 0, 1}, {}, edge}}};
        Triangle outB{
            {{c0 * core, {0, 0, 1}, {}, warm}, {c1 * halo, {0, 0, 1}, {}, edge}, {c1 * core, {0, 0, 1}, {}, warm}}};
        soup.push_back(outA);
        soup.push_back(outB);
    }
    // Rays a little off the diagonals, long and short by turns.
    const int rays = 8;
    for (int i = 0; i < rays; ++i) {
        float a = 2.0f * Pi * (float(i) + 0.3f) / float(rays);
        float len = i % 2 == 0 ? 0.5f : 0.36f, half = 0.05f;
        glm::vec3 dir(std::cos(a), std::sin(a), 0.0f), side(-dir.y, dir.x, 0.0f);
        Triangle ray{
            {{side * half, {0, 0, 1}, {}, hot}, {dir * len, {0, 0, 1}, {}, edge}, {-side * half, {0, 0, 1}, {}, hot}}};
        soup.push_back(ray);
    }
    MapUv(soup, [](glm::vec3 p) { return glm::vec2(p.x + 0.5f, 0.5f - p.y); });
    return Mesh{"hit_flash", {Weld(soup)}};
}

Mesh HitChip() {
    // A wedge: a triangle in front, a smaller one behind, joined by three faces.
    const glm::vec3 f[3] = {{-0.045f, -0.025f, 0.015f}, {0.04f, -0.03f, 0.015f}, {0.005f, 0.045f, 0.015f}};
    const glm::vec3 b[3] = {{-0.03f, -0.02f, -0.015f}, {0.03f, -0.022f, -0.015f}, {0.0f, 0.03f, -0.015f}};
    const glm::vec4 white{1.0f};
    Soup soup;
    AddTriangle(soup, f[0], f[1], f[2], white);
    AddTriangle(soup, b[0], b[2], b[1], white);
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        AddQuad(soup, f[i], b[i], b[j], f[j], white);
    }
    FlatNormals(soup);
    return Mesh{"hit_chip", {Weld(soup)}};
}

} // namespace

int main(int argc, char** argv) {
    const char* tool = "bw_gen_props";
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", tool);
        return 2;
    }
    const std::string root = argv[1];
    std::string error;
    for (const Mesh& mesh : {Launcher(), TitlePlate(), HitFlash(), HitChip()})
        if (!WriteGltf(JoinPath(root, "meshes/" + mesh.Name + ".gltf"), mesh, error)) return ReportFailure(tool, error);
    return 0;
}
