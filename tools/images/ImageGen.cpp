// bw_gen_images: the game's icon and the splash background.
//
// textures/icon.png (256 x 256): the icon (IconArt.h), which the game also
// gives its window. With an icons folder and an application id, the desktop
// icons too, in the hicolor theme's layout: ICONS/hicolor/NxN/apps/ID.png for
// N = 48, 64, 128, 256 and 512, and ICONS/hicolor/scalable/apps/ID.svg.
// textures/splash_bg.png (540 x 960, portrait): a deep blue-to-violet
// gradient with faint rays and confetti, for behind the splash title.
// textures/icon_trophy.png and textures/icon_gift.png (128 x 128): white button
// icons on transparent, for the leaderboards and the gifts.
// All are painted upright (row 0 at the top) with anti-aliased shapes.
#include <cmath>
#include <cstdio>
#include <string>

#include "common/Canvas.h"
#include "common/Color.h"
#include "common/FileIo.h"
#include "common/Rng.h"
#include "common/Sdf.h"
#include "images/IconArt.h"

using namespace bw::tools;

namespace {

constexpr float Pi = 3.14159265f;

Canvas Splash() {
    const int w = 540, h = 960;
    Canvas c(w, h, Srgb(0x2B2D6E), {-0.5625f, -1.0f}, {0.5625f, 1.0f}, false);
    const glm::vec4 top = Srgb(0x2B2D6E), bottom = Srgb(0x7A3DB8);
    c.Paint([](glm::vec2) { return -1.0f; }, [=](glm::vec2 p) { return glm::mix(bottom, top, p.y * 0.5f + 0.5f); });
    const glm::vec2 centre{0.0f, 0.35f};
    c.Paint(
        [&](glm::vec2 p) { return sdf::Sunburst(p, centre, 24); },
        [&](glm::vec2 p) { return Srgb(0xFFFFFF, 0.06f * glm::clamp(1.2f - glm::length(p - centre), 0.0f, 1.0f)); });
    c.Paint([&](glm::vec2 p) { return sdf::Circle(p, centre, 0.9f); },
            [&](glm::vec2 p) { return Srgb(0xFFB6F0, 0.14f * (1.0f - glm::length(p - centre) / 0.9f)); }, 0.3f);
    Rng rng(2024);
    const uint32_t palette[5] = {0xFF5A5F, 0xFFD23F, 0x3BC9F6, 0x7CF29A, 0xFF9ED8};
    for (int i = 0; i < 70; ++i) {
        glm::vec2 at{rng.Range(-0.55f, 0.55f), rng.Range(-0.98f, 0.98f)};
        float size = rng.Range(0.008f, 0.02f), angle = rng.Range(0.0f, Pi);
        uint32_t hex = palette[rng.Below(5)];
        float alpha = rng.Range(0.35f, 0.7f);
        if (rng.Below(2) == 0) c.Paint([=](glm::vec2 p) { return sdf::Circle(p, at, size); }, Srgb(hex, alpha));
        else
            c.Paint(
                [=](glm::vec2 p) {
                    return sdf::Box(p, at, {size * 1.6f, size * 0.6f}, size * 0.3f, angle);
                },
                Srgb(hex, alpha));
    }
    return c;
}

// Button icons, white on transparent (the button's tint colours them), in world [-1, 1].
// A trophy for the leaderboards.
Canvas Trophy() {
    Canvas c(128, 128, Srgb(0xFFFFFF, 0.0f), {-1.0f, -1.0f}, {1.0f, 1.0f}, false);
    auto cup = [](glm::vec2 p) {
        float bowl = sdf::Intersect(sdf::Ellipse(p, {0.0f, 0.55f}, {0.52f, 0.78f}), p.y - 0.62f);
        float handles = sdf::Union(sdf::Ring(p, {-0.5f, 0.3f}, 0.17f, 0.27f), sdf::Ring(p, {0.5f, 0.3f}, 0.17f, 0.27f));
        handles = sdf::Intersect(handles, p.y - 0.5f);
        float stem = sdf::Box(p, {0.0f, -0.35f}, {0.09f, 0.25f});
        float base = sdf::Box(p, {0.0f, -0.7f}, {0.4f, 0.12f}, 0.05f);
        return sdf::Union(sdf::Union(bowl, handles), sdf::Union(stem, base));
    };
    c.Paint(cup, Srgb(0xFFFFFF));
    return c;
}

// A wrapped present for the gifts.
Canvas Gift() {
    Canvas c(128, 128, Srgb(0xFFFFFF, 0.0f), {-1.0f, -1.0f}, {1.0f, 1.0f}, false);
    auto present = [](glm::vec2 p) {
        float body = sdf::Box(p, {0.0f, -0.35f}, {0.62f, 0.45f}, 0.06f);
        float lid = sdf::Box(p, {0.0f, 0.22f}, {0.74f, 0.16f}, 0.05f);
        float ribbonGap = std::abs(p.x) - 0.07f; // the ribbon shows as a gap down the middle
        float bow = sdf::Union(sdf::Ellipse(p, {-0.24f, 0.56f}, {0.26f, 0.15f}, 0.5f),
                               sdf::Ellipse(p, {0.24f, 0.56f}, {0.26f, 0.15f}, -0.5f));
        float box = sdf::Intersect(sdf::Union(body, lid), -ribbonGap);
        return sdf::Union(box, bow);
    };
    c.Paint(present, Srgb(0xFFFFFF));
    return c;
}

} // namespace

int main(int argc, char** argv) {
    const char* tool = "bw_gen_images";
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <assets folder> [<icons folder> <application id>]\n", tool);
        return 2;
    }
    const std::string root = argv[1];
    std::string error;
    if (!IconCanvas(256).WritePng(JoinPath(root, "textures/icon.png"), error)) return ReportFailure(tool, error);
    if (!Splash().WritePng(JoinPath(root, "textures/splash_bg.png"), error)) return ReportFailure(tool, error);
    if (!Trophy().WritePng(JoinPath(root, "textures/icon_trophy.png"), error)) return ReportFailure(tool, error);
    if (!Gift().WritePng(JoinPath(root, "textures/icon_gift.png"), error)) return ReportFailure(tool, error);
    if (argc == 4) {
        const std::string icons = JoinPath(argv[2], "hicolor"), id = argv[3];
        for (int size : {48, 64, 128, 256, 512}) {
            const std::string dir = std::to_string(size) + "x" + std::to_string(size);
            if (!IconCanvas(size).WritePng(JoinPath(icons, dir + "/apps/" + id + ".png"), error))
                return ReportFailure(tool, error);
        }
        if (!WriteFileAtomic(JoinPath(icons, "scalable/apps/" + id + ".svg"), IconSvg(), error))
            return ReportFailure(tool, error);
    }
    return 0;
}
