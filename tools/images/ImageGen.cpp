// bw_gen_images: the game's icon and the splash background.
//
// textures/icon.png (256 x 256): a fairground wheel with a cat target and a
// knife stuck in its rim, on a rounded purple tile with a soft sunburst.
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

using namespace bw::tools;

namespace {

constexpr float kPi = 3.14159265f;

// Rotates p about centre by -angle (to evaluate a shape drawn rotated by angle).
glm::vec2 Unrotate(glm::vec2 p, glm::vec2 centre, float angle) {
    glm::vec2 d = p - centre;
    float c = std::cos(angle), s = std::sin(angle);
    return {c * d.x + s * d.y, -s * d.x + c * d.y};
}

// Alternate wedges round centre, as a signed distance (negative inside a ray).
float Sunburst(glm::vec2 p, glm::vec2 centre, int rays) {
    float a = std::atan2(p.y - centre.y, p.x - centre.x);
    float f = std::fmod(a / (2.0f * kPi) * rays + 100.0f * rays, 1.0f);
    bool inside = f < 0.5f;
    float toEdge = inside ? std::min(f, 0.5f - f) : std::min(f - 0.5f, 1.0f - f);
    float d = toEdge * 2.0f * kPi / rays * glm::length(p - centre);
    return inside ? -d : d;
}

// A knife in its own frame: tip at the origin, pointing along +y, drawn into the canvas at `at` turned by angle.
void PaintKnife(Canvas& c, glm::vec2 at, float angle, float scale) {
    auto local = [=](glm::vec2 p) { return Unrotate(p, at, angle) / scale; };
    const std::vector<glm::vec2> blade{{0.0f, 0.0f}, {0.11f, -0.16f}, {0.12f, -0.5f}, {-0.08f, -0.5f}, {-0.08f, -0.1f}};
    const std::vector<glm::vec2> bladeEdge{{0.0f, 0.0f}, {0.11f, -0.16f}, {0.12f, -0.5f}, {0.07f, -0.5f}, {0.07f, -0.17f}};
    auto shape = [&](auto fn, uint32_t hex, float alpha = 1.0f) {
        c.Paint([&](glm::vec2 p) { return fn(local(p)) * scale; }, Srgb(hex, alpha));
    };
    shape([&](glm::vec2 q) { return sdf::PolygonShape(q, blade) - 0.018f; }, 0x2A3342);
    shape([&](glm::vec2 q) { return sdf::PolygonShape(q, blade); }, 0xC9D4DF);
    shape([&](glm::vec2 q) { return sdf::PolygonShape(q, bladeEdge); }, 0xF4F8FB);
    shape([](glm::vec2 q) { return sdf::Box(q, {0.02f, -0.54f}, {0.13f, 0.045f}, 0.03f) - 0.018f; }, 0x2A3342);
    shape([](glm::vec2 q) { return sdf::Box(q, {0.02f, -0.54f}, {0.13f, 0.045f}, 0.03f); }, 0x8A97A6);
    shape([](glm::vec2 q) { return sdf::Box(q, {0.02f, -0.83f}, {0.1f, 0.25f}, 0.07f) - 0.018f; }, 0x2A3342);
    shape([](glm::vec2 q) { return sdf::Box(q, {0.02f, -0.83f}, {0.1f, 0.25f}, 0.07f); }, 0xE0303F);
    shape([](glm::vec2 q) { return sdf::Box(q, {-0.03f, -0.8f}, {0.025f, 0.2f}, 0.02f); }, 0xFF6A76, 0.8f);
    for (float y : {-0.68f, -0.83f, -0.98f}) shape([y](glm::vec2 q) { return sdf::Circle(q, {0.02f, y}, 0.028f); }, 0xF4F8FB);
}

Canvas Icon() {
    Canvas c(256, 256, glm::vec4(0.0f), {-1.0f, -1.0f}, {1.0f, 1.0f}, false);
    const glm::vec4 top = Srgb(0x7B5CFF), bottom = Srgb(0xB13FD6);
    auto tile = [](glm::vec2 p) { return sdf::Box(p, {0.0f, 0.0f}, {0.96f, 0.96f}, 0.34f); };
    c.Paint(tile, [=](glm::vec2 p) { return glm::mix(bottom, top, p.y * 0.5f + 0.5f); });
    const glm::vec2 hub{0.0f, 0.17f};
    c.Paint([&](glm::vec2 p) { return std::max(tile(p), Sunburst(p, hub, 18)); }, Srgb(0xFFFFFF, 0.07f));
    // Shadow, rim, studs, segments, target.
    c.Paint([&](glm::vec2 p) { return sdf::Ellipse(p, hub + glm::vec2(0.03f, -0.06f), {0.66f, 0.64f}); },
            [](glm::vec2) { return Srgb(0x2A0F55, 0.35f); }, 0.05f);
    c.Paint([&](glm::vec2 p) { return sdf::Circle(p, hub, 0.64f); }, Srgb(0x1E3A8A));
    c.Paint([&](glm::vec2 p) { return sdf::Circle(p, hub, 0.6f); }, Srgb(0x3B82F6));
    for (int i = 0; i < 12; ++i) {
        float a = (static_cast<float>(i) + 0.5f) / 12.0f * 2.0f * kPi;
        glm::vec2 at = hub + 0.555f * glm::vec2(std::cos(a), std::sin(a));
        c.Paint([&](glm::vec2 p) { return sdf::Circle(p, at, 0.028f); }, Srgb(i % 2 ? 0xFFD23F : 0xFF5A5F));
    }
    c.Paint([&](glm::vec2 p) { return sdf::Circle(p, hub, 0.505f); }, Srgb(0x1E3A8A));
    c.Paint([&](glm::vec2 p) { return sdf::Circle(p, hub, 0.49f); }, [&](glm::vec2 p) {
        float a = std::atan2(p.y - hub.y, p.x - hub.x) + 2.0f * kPi;
        return Srgb(static_cast<int>(a / (2.0f * kPi / 8.0f)) % 2 ? 0xFFD23F : 0xFF5A5F);
    });
    // The cat, small.
    for (float s : {-1.0f, 1.0f}) {
        std::vector<glm::vec2> ear{hub + glm::vec2(s * 0.12f, 0.2f), hub + glm::vec2(s * 0.3f, 0.08f),
                                   hub + glm::vec2(s * 0.29f, 0.34f)};
        c.Paint([&](glm::vec2 p) { return sdf::PolygonShape(p, ear) - 0.03f; }, Srgb(0xC8641C));
        c.Paint([&](glm::vec2 p) { return sdf::PolygonShape(p, ear) - 0.012f; }, Srgb(0xF59A3B));
    }
    c.Paint([&](glm::vec2 p) { return sdf::Circle(p, hub, 0.3f); }, Srgb(0xC8641C));
    c.Paint([&](glm::vec2 p) { return sdf::Circle(p, hub, 0.28f); }, Srgb(0xF59A3B));
    for (float s : {-1.0f, 1.0f}) {
        c.Paint([&](glm::vec2 p) { return sdf::Circle(p, hub + glm::vec2(s * 0.055f, -0.1f), 0.075f); },
                Srgb(0xFFF3E4));
        c.Paint([&](glm::vec2 p) { return sdf::Ellipse(p, hub + glm::vec2(s * 0.11f, 0.04f), {0.06f, 0.07f}); },
                Srgb(0x3A2414));
        c.Paint([&](glm::vec2 p) { return sdf::Ellipse(p, hub + glm::vec2(s * 0.11f, 0.04f), {0.048f, 0.058f}); },
                Srgb(0x8CD94E));
        c.Paint([&](glm::vec2 p) { return sdf::Ellipse(p, hub + glm::vec2(s * 0.11f, 0.04f), {0.014f, 0.045f}); },
                Srgb(0x1A1A1A));
        c.Paint([&](glm::vec2 p) { return sdf::Circle(p, hub + glm::vec2(s * 0.11f + 0.018f, 0.065f), 0.013f); },
                Srgb(0xFFFFFF));
    }
    c.Paint([&](glm::vec2 p) { return sdf::Ellipse(p, hub + glm::vec2(0.0f, -0.055f), {0.035f, 0.024f}); },
            Srgb(0xFF86A0));
    // A knife stuck in the rim from below, turned a little.
    PaintKnife(c, hub + glm::vec2(0.17f, -0.45f), 0.42f, 0.64f);
    return c;
}

Canvas Splash() {
    const int w = 540, h = 960;
    Canvas c(w, h, Srgb(0x2B2D6E), {-0.5625f, -1.0f}, {0.5625f, 1.0f}, false);
    const glm::vec4 top = Srgb(0x2B2D6E), bottom = Srgb(0x7A3DB8);
    c.Paint([](glm::vec2) { return -1.0f; }, [=](glm::vec2 p) { return glm::mix(bottom, top, p.y * 0.5f + 0.5f); });
    const glm::vec2 centre{0.0f, 0.35f};
    c.Paint([&](glm::vec2 p) { return Sunburst(p, centre, 24); },
            [&](glm::vec2 p) { return Srgb(0xFFFFFF, 0.06f * glm::clamp(1.2f - glm::length(p - centre), 0.0f, 1.0f)); });
    c.Paint([&](glm::vec2 p) { return sdf::Circle(p, centre, 0.9f); },
            [&](glm::vec2 p) { return Srgb(0xFFB6F0, 0.14f * (1.0f - glm::length(p - centre) / 0.9f)); }, 0.3f);
    Rng rng(2024);
    const uint32_t palette[5] = {0xFF5A5F, 0xFFD23F, 0x3BC9F6, 0x7CF29A, 0xFF9ED8};
    for (int i = 0; i < 70; ++i) {
        glm::vec2 at{rng.Range(-0.55f, 0.55f), rng.Range(-0.98f, 0.98f)};
        float size = rng.Range(0.008f, 0.02f), angle = rng.Range(0.0f, kPi);
        uint32_t hex = palette[rng.Below(5)];
        float alpha = rng.Range(0.35f, 0.7f);
        if (rng.Below(2) == 0)
            c.Paint([=](glm::vec2 p) { return sdf::Circle(p, at, size); }, Srgb(hex, alpha));
        else
            c.Paint([=](glm::vec2 p) { return sdf::Box(p, at, {size * 1.6f, size * 0.6f}, size * 0.3f, angle); },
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", tool);
        return 2;
    }
    const std::string root = argv[1];
    std::string error;
    if (!Icon().WritePng(JoinPath(root, "textures/icon.png"), error)) return ReportFailure(tool, error);
    if (!Splash().WritePng(JoinPath(root, "textures/splash_bg.png"), error)) return ReportFailure(tool, error);
    if (!Trophy().WritePng(JoinPath(root, "textures/icon_trophy.png"), error)) return ReportFailure(tool, error);
    if (!Gift().WritePng(JoinPath(root, "textures/icon_gift.png"), error)) return ReportFailure(tool, error);
    return 0;
}
