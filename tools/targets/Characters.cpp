// The target characters: geometry and face painting for each.
#include "Characters.h"

#include <algorithm>
#include <cmath>

#include "TargetPaint.h"
#include "common/Color.h"
#include "common/Sdf.h"

namespace bw::tools::target {

namespace {

// Ear, RoundEar and the brush angles take radians, so degree literals in this file are multiplied
// by this. Along is the exception: it takes degrees and converts them itself.
constexpr float Deg = 3.14159265f / 180.0f;

Feature Bump(const std::string& name, glm::vec2 at, glm::vec3 radii, float rise, float angle = 0.0f) {
    Feature f;
    f.Name = name;
    f.Kind = FeatureKind::Bump;
    f.At = at;
    f.Radii = radii;
    f.Rise = rise;
    f.Angle = angle;
    return f;
}

glm::vec2 Mirror(glm::vec2 p) { return {-p.x, p.y}; }

// Angles run clockwise from straight up, as in Ear and RoundEar: 0 gives (0, r), 90 gives (r, 0),
// and a negative angle lands on the left.
glm::vec2 Along(float angleDeg, float r) { return r * glm::vec2(std::sin(angleDeg * Deg), std::cos(angleDeg * Deg)); }

// Paints shape, kept inside the head's face (not over its outline ring).
void InHead(Canvas& c, const Canvas::Shape& shape, uint32_t hex, float alpha = 1.0f) {
    // The limit, 0.72 - 0.035 = 0.685, is the same circle PaintHead fills with the face colour, so
    // the two must change together or the outline ring gets covered or a gap opens. The shape is
    // held by reference and must stay alive until Paint returns.
    c.Paint(
        [&shape](glm::vec2 p) {
            return sdf::Intersect(shape(p), sdf::Circle(p, {0.0f, 0.0f}, Radius - 0.035f));
        },
        Srgb(hex, alpha));
}

// The inner 60% of the radius receives both translucent layers, which makes the cheek stronger in
// the middle and fainter at its rim.
void Blush(Canvas& c, glm::vec2 at, float r, uint32_t hex) {
    c.Paint([=](glm::vec2 p) { return sdf::Circle(p, at, r); }, Srgb(hex, 0.4f));
    c.Paint([=](glm::vec2 p) { return sdf::Circle(p, at, r * 0.6f); }, Srgb(hex, 0.25f));
}

// Cat: a ginger tabby with green eyes.

Character Cat() {
    // TargetGen numbers the dome cells first and then the features in list order, so with 10 cells
    // the left ear is piece 10 and the nose is piece 14. Reordering the features renumbers the
    // output files.
    Character ch;
    ch.Name = "cat";
    ch.Cells = 10;
    ch.Seed = 11;
    // The bumps and the painted eyes share this position. The texture is projected straight down
    // onto the model, so moving one without the other would slide the eye off its bump.
    const glm::vec2 eye{0.245f, 0.08f};
    // At 43 degrees the ears point into the corners of the square texture. The rounded tip reaches
    // about 0.957 from the centre, which is only 0.70 in y and so stays under the 0.72 edge;
    // pointing straight up it would fall outside the canvas.
    ch.Features = {Ear("ear left", -43.0f * Deg, 0.21f, 0.99f, 0.055f, 0.085f),
                   Ear("ear right", 43.0f * Deg, 0.21f, 0.99f, 0.055f, 0.085f),
                   Bump("eye left", Mirror(eye), {0.12f, 0.135f, 0.06f}, 0.035f),
                   Bump("eye right", eye, {0.12f, 0.135f, 0.06f}, 0.035f),
                   Bump("nose", {0.0f, -0.075f}, {0.06f, 0.042f, 0.03f}, 0.03f)};
    // The paint function runs after this builder has returned, so it captures its own copies of
    // the ears. The indices rely on the ears being the first two features.
    const Feature earL = ch.Features[0], earR = ch.Features[1];
    // Layers are painted back to front, and each call starts from a fresh canvas, so the order of
    // the statements decides what stays visible.
    ch.Paint = [=] {
        Canvas c = FaceCanvas(0xFFE2BE);
        // Ears go before the head because the head's outline disc then covers their inner ends.
        for (const Feature& ear : {earL, earR}) {
            PaintSlab(c, ear, 0xF7A046, 0xC8641C);
            // The ear's corner radius is 0.055, so growing by -0.055 leaves a radius of zero: the
            // pink inner ear is the bare core triangle with sharp corners.
            Shape(c, SlabOutline(ear, -0.055f), 0xFFA9B8);
        }
        PaintHead(c, 0xF59A3B, 0xFFBE6A, 0xC8641C);
        // Tabby stripes on the forehead and the cheeks.
        const uint32_t stripe = 0xD6722A;
        // The wide end starts at y 0.69, just past the face edge at 0.685, so the stripe meets the
        // outline without a sliver of face colour between them. The cheek stripes do the same from
        // x 0.7.
        Shape(c, {{-0.035f, 0.69f}, {0.035f, 0.69f}, {0.0f, 0.4f}}, stripe);
        Shape(c, {{-0.2f, 0.65f}, {-0.12f, 0.67f}, {-0.1f, 0.45f}}, stripe);
        Shape(c, {{0.2f, 0.65f}, {0.12f, 0.67f}, {0.1f, 0.45f}}, stripe);
        for (float s : {-1.0f, 1.0f})
            for (float y : {0.02f, -0.1f})
                Shape(c, {{s * 0.7f, y + 0.05f}, {s * 0.7f, y - 0.02f}, {s * 0.5f, y}}, stripe);
        // Muzzle.
        Disc(c, {-0.09f, -0.17f}, 0.15f, 0xFFF3E4);
        Disc(c, {0.09f, -0.17f}, 0.15f, 0xFFF3E4);
        // This oval fills in below the two muzzle discs to form the chin.
        Oval(c, {0.0f, -0.3f}, {0.12f, 0.09f}, 0.0f, 0xFFF3E4);
        Disc(c, {-0.41f, -0.15f}, 0.085f, 0xFF7F7F, 0.35f);
        Disc(c, {0.41f, -0.15f}, 0.085f, 0xFF7F7F, 0.35f);
        // Mouth and whiskers.
        const uint32_t ink = 0x5E301B;
        // The nose is painted later and reaches down to y -0.127, which hides the top of this
        // line. The two mouth curves start at its lower end, y -0.17, so the strokes join.
        Line(c, {{0.0f, -0.1f}, {0.0f, -0.17f}}, 0.009f, ink);
        Curve(c, {0.0f, -0.17f}, {-0.03f, -0.23f}, {-0.1f, -0.19f}, 0.009f, ink);
        Curve(c, {0.0f, -0.17f}, {0.03f, -0.23f}, {0.1f, -0.19f}, 0.009f, ink);
        for (float s : {-1.0f, 1.0f}) {
            Curve(c, {s * 0.2f, -0.1f}, {s * 0.36f, -0.06f}, {s * 0.52f, -0.05f}, 0.006f, ink);
            Curve(c, {s * 0.21f, -0.15f}, {s * 0.38f, -0.14f}, {s * 0.54f, -0.15f}, 0.006f, ink);
            Curve(c, {s * 0.2f, -0.2f}, {s * 0.36f, -0.22f}, {s * 0.5f, -0.26f}, 0.006f, ink);
        }
        // Nose and eyes (under their bumps).
        Oval(c, {0.0f, -0.075f}, {0.07f, 0.052f}, 0.0f, 0xD9546F);
        // The darker oval beneath is 0.01 wider than the nose bump each way, so it shows as a rim
        // on the dome around the bump, while this lighter one stays inside the bump's radii.
        Oval(c, {0.0f, -0.07f}, {0.056f, 0.04f}, 0.0f, 0xFF86A0);
        for (glm::vec2 at : {Mirror(eye), eye}) {
            // The pupil is 0.032 wide and 0.1 high in half-axes, which gives the upright slit. The
            // iris is slightly smaller than the bump, and RoundEye's outline extends past it.
            RoundEye(c, at, {0.115f, 0.13f}, 0x3A2414, 0x8CD94E, 0x1A1A1A, {0.032f, 0.1f}, {0.0f, 0.0f});
        }
        return c;
    };
    return ch;
}

// Frog: lime green, big eyes on top, a wide grin.

Character Frog() {
    Character ch;
    ch.Name = "frog";
    ch.Cells = 10;
    ch.Seed = 23;
    const glm::vec2 eye{0.29f, 0.4f};
    // The paint function needs only the eye position, not the features themselves, so no copies of
    // them are taken here.
    ch.Features = {Bump("eye left", Mirror(eye), {0.175f, 0.16f, 0.09f}, 0.075f),
                   Bump("eye right", eye, {0.175f, 0.16f, 0.09f}, 0.075f)};
    ch.Paint = [=] {
        Canvas c = FaceCanvas(0xD9F6B4);
        PaintHead(c, 0x62CC52, 0x97E878, 0x3A9437);
        // The belly oval reaches y -0.42 - 0.32 = -0.74, beyond the rim, so it has to be trimmed
        // by InHead to keep the outline at the chin.
        InHead(
            c,
            [](glm::vec2 p) {
                return sdf::Ellipse(p, {0.0f, -0.42f}, {0.56f, 0.32f});
            },
            0xC4F29A);
        // Each vec3 packs a spot's x, y and radius.
        for (glm::vec3 spot :
             {glm::vec3(-0.05f, 0.18f, 0.045f), glm::vec3(0.11f, 0.12f, 0.03f), glm::vec3(-0.52f, 0.08f, 0.055f),
              glm::vec3(0.53f, 0.0f, 0.05f), glm::vec3(0.45f, 0.2f, 0.03f), glm::vec3(-0.4f, -0.08f, 0.03f)})
            Disc(c, {spot.x, spot.y}, spot.z, 0x4CB546);
        Blush(c, {-0.47f, -0.2f}, 0.08f, 0xFF8FA3);
        Blush(c, {0.47f, -0.2f}, 0.08f, 0xFF8FA3);
        // A quadratic curve goes only halfway to its control point: with ends at -0.1 and control
        // at -0.54 the grin bottoms out at y -0.32. The two short curves that follow close its
        // corners.
        Curve(c, {-0.46f, -0.1f}, {0.0f, -0.54f}, {0.46f, -0.1f}, 0.021f, 0x2A6A28);
        Curve(c, {-0.5f, -0.07f}, {-0.47f, -0.12f}, {-0.42f, -0.14f}, 0.014f, 0x2A6A28);
        Curve(c, {0.5f, -0.07f}, {0.47f, -0.12f}, {0.42f, -0.14f}, 0.014f, 0x2A6A28);
        Disc(c, {-0.06f, 0.06f}, 0.018f, 0x2A6A28);
        Disc(c, {0.06f, 0.06f}, 0.018f, 0x2A6A28);
        for (glm::vec2 at : {Mirror(eye), eye}) {
            // Both green ovals are larger than the bump (0.175 by 0.16), so its sides take the lid
            // colour and the dark ring falls on the dome around it.
            Oval(c, at, {0.2f, 0.185f}, 0.0f, 0x3A9437);
            Oval(c, at, {0.18f, 0.165f}, 0.0f, 0x7EDC6A);
            // White is passed as the iris and the pupil is wider than it is high. The eye sits
            // 0.01 below the bump's centre, leaving more lid showing above.
            RoundEye(c, at + glm::vec2(0.0f, -0.01f), {0.125f, 0.115f}, 0x2A6A28, 0xFFFFFF, 0x141414, {0.075f, 0.05f},
                     {0.0f, -0.005f});
        }
        return c;
    };
    return ch;
}

// Robot: a sky-blue tin head with a visor, antennas and an LED smile.

Character Robot() {
    // The painted tip disc ends at about 0.89 * cos(44) + 0.062 = 0.70, inside the 0.72 edge of
    // the texture. Straight up it would end at 0.95.
    constexpr float Antenna = 44.0f; // degrees from straight up: the corners leave room for long antennas
    Character ch;
    ch.Name = "robot";
    ch.Cells = 9;
    ch.Seed = 37;
    Feature visor;
    visor.Name = "visor";
    visor.Kind = FeatureKind::Slab;
    // The corners run counter-clockwise, which GrowPolygon needs to find the outward side. Growing
    // by the 0.09 corner radius makes the footprint span x -0.39 to 0.39 and y -0.04 to 0.26.
    visor.Core = {{-0.3f, 0.05f}, {0.3f, 0.05f}, {0.3f, 0.17f}, {-0.3f, 0.17f}};
    visor.CornerRadius = 0.09f;
    visor.Z0 = 0.3f;
    visor.Z1 = 0.385f;
    visor.Bevel = 0.03f;
    // The rod starts at 0.6, well inside the 0.72 rim, so its foot is buried in the head. It ends
    // at 0.84, where the ball, reaching in to 0.835, overlaps it.
    auto rod = [](const std::string& name, float angle) {
        Feature f;
        f.Name = name;
        f.Kind = FeatureKind::Rod;
        f.From = Along(angle, 0.6f);
        f.To = Along(angle, 0.84f);
        f.RodRadius = 0.024f;
        return f;
    };
    // For a ball, Rise is the centre's height above the back plane rather than above the dome, so
    // with radius 0.055 the ball clears that plane by 0.005.
    auto ball = [](const std::string& name, float angle) {
        Feature f;
        f.Name = name;
        f.Kind = FeatureKind::Ball;
        f.At = Along(angle, 0.89f);
        f.Radii = glm::vec3(0.055f);
        f.Rise = 0.06f;
        return f;
    };
    ch.Features = {visor,
                   rod("antenna left", -Antenna),
                   rod("antenna right", Antenna),
                   ball("antenna tip left", -Antenna),
                   ball("antenna tip right", Antenna),
                   Bump("bolt left", {-0.6f, -0.08f}, {0.07f, 0.07f, 0.03f}, 0.028f),
                   Bump("bolt right", {0.6f, -0.08f}, {0.07f, 0.07f, 0.03f}, 0.028f)};
    ch.Paint = [=] {
        Canvas c = FaceCanvas(0xD0E4F0);
        for (float s : {-1.0f, 1.0f}) {
            // The stroke starts at 0.55 because the head, painted afterwards, hides whatever lies
            // within 0.75. Its dark half-width of 0.03 exceeds the rod's radius of 0.024, and the
            // lighter 0.02 stroke leaves a shaded edge along the rod.
            Line(c, {Along(s * Antenna, 0.55f), Along(s * Antenna, 0.86f)}, 0.03f, 0x5F7486);
            Line(c, {Along(s * Antenna, 0.55f), Along(s * Antenna, 0.86f)}, 0.02f, 0xA9B8C6);
            Disc(c, Along(s * Antenna, 0.89f), 0.062f, 0xC21F3A);
            Disc(c, Along(s * Antenna, 0.89f), 0.05f, 0xFF4D5E);
            Disc(c, Along(s * Antenna, 0.89f) + glm::vec2(-0.015f, 0.018f), 0.016f, 0xFFD0D5);
        }
        PaintHead(c, 0x86CBF0, 0xC4EDFF, 0x3C7CA6);
        // Panel seams and rivets.
        InHead(
            c,
            [](glm::vec2 p) {
                return sdf::Box(p, {0.0f, -0.13f}, {0.8f, 0.006f});
            },
            0x5E9CC4);
        InHead(
            c,
            [](glm::vec2 p) {
                return sdf::Box(p, {0.0f, 0.48f}, {0.006f, 0.2f});
            },
            0x5E9CC4);
        for (int i = 0; i < 12; ++i) {
            // Starting at 15 degrees with steps of 30 places rivets on both sides of the vertical
            // seam at x 0 and none on it.
            glm::vec2 at = Along(15.0f + 30.0f * static_cast<float>(i), 0.62f);
            Disc(c, at, 0.02f, 0x4F86AC);
            Disc(c, at + glm::vec2(-0.005f, 0.006f), 0.009f, 0xD8F2FF);
        }
        for (float s : {-1.0f, 1.0f}) {
            // The dark disc is wider than the 0.07 bolt bump, so a ring shows round its foot.
            Disc(c, {s * 0.6f, -0.08f}, 0.082f, 0x4A6F8C);
            Disc(c, {s * 0.6f, -0.08f}, 0.068f, 0x9FB6C8);
            Line(c, {{s * 0.6f - 0.035f, -0.08f - 0.035f}, {s * 0.6f + 0.035f, -0.08f + 0.035f}}, 0.009f, 0x4A6F8C);
        }
        // Visor and its glowing eyes.
        PaintSlab(c, visor, 0x1E2A46, 0x35527E);
        for (float s : {-1.0f, 1.0f}) {
            glm::vec2 at{s * 0.17f, 0.11f};
            // This larger, mostly transparent oval forms a halo round the bright eye.
            Oval(c, at, {0.11f, 0.095f}, 0.0f, 0x3FD8F0, 0.25f);
            Oval(c, at, {0.075f, 0.06f}, 0.0f, 0x6EF3FF);
            Oval(c, at + glm::vec2(0.0f, 0.01f), {0.045f, 0.03f}, 0.0f, 0xE6FEFF);
        }
        // LED smile.
        for (int i = 0; i < 7; ++i) {
            // t runs from -1 to 1 over the seven lights. The parabola drops the middle most: the
            // ends sit at (-0.24, -0.3) and (0.24, -0.3), the centre at (0, -0.37).
            float t = (static_cast<float>(i) - 3.0f) / 3.0f;
            glm::vec2 at{t * 0.24f, -0.3f - 0.07f * (1.0f - t * t)};
            c.Paint([at](glm::vec2 p) { return sdf::Box(p, at, {0.026f, 0.026f}, 0.008f); }, Srgb(0x2B3A5A));
            c.Paint([at](glm::vec2 p) { return sdf::Box(p, at, {0.018f, 0.018f}, 0.006f); }, Srgb(0xFFD447));
        }
        Blush(c, {-0.4f, -0.26f}, 0.065f, 0xFF6FA0);
        Blush(c, {0.4f, -0.26f}, 0.065f, 0xFF6FA0);
        return c;
    };
    return ch;
}

// Panda: white with black ears and eye patches.

Character Panda() {
    Character ch;
    ch.Name = "panda";
    ch.Cells = 10;
    ch.Seed = 41;
    const glm::vec2 eye{0.22f, 0.09f};
    // The ears are circles centred just outside the rim, at 0.76. RoundEar cuts away the part
    // inside 0.685, leaving a flat foot within the head.
    ch.Features = {RoundEar("ear left", -44.0f * Deg, 0.76f, 0.16f, 0.08f),
                   RoundEar("ear right", 44.0f * Deg, 0.76f, 0.16f, 0.08f),
                   Bump("eye left", Mirror(eye), {0.068f, 0.078f, 0.04f}, 0.03f),
                   Bump("eye right", eye, {0.068f, 0.078f, 0.04f}, 0.03f),
                   Bump("nose", {0.0f, -0.1f}, {0.085f, 0.06f, 0.04f}, 0.035f)};
    const Feature earL = ch.Features[0], earR = ch.Features[1];
    ch.Paint = [=] {
        Canvas c = FaceCanvas(0xE4E6EC);
        PaintSlab(c, earL, 0x2B2B34, 0x15151B);
        PaintSlab(c, earR, 0x2B2B34, 0x15151B);
        PaintHead(c, 0xF6F6F2, 0xFFFFFF, 0xB5BAC8);
        for (float s : {-1.0f, 1.0f}) {
            // Multiplying both the position and the tilt by s mirrors the patches, so their tops
            // lean towards each other.
            Oval(c, {s * 0.23f, 0.05f}, {0.15f, 0.2f}, s * -28.0f * Deg, 0x2B2B34);
            glm::vec2 at{s * eye.x, eye.y};
            Oval(c, at, {0.08f, 0.09f}, 0.0f, 0xFFFFFF);
            // The pupils shift towards the nose, hence the factor s. The highlight offsets below
            // have no such factor, so both eyes are lit from the same side.
            Oval(c, at + glm::vec2(-s * 0.008f, -0.006f), {0.058f, 0.068f}, 0.0f, 0x121216);
            Disc(c, at + glm::vec2(-s * 0.008f + 0.022f, 0.026f), 0.02f, 0xFFFFFF);
            Disc(c, at + glm::vec2(-s * 0.008f - 0.02f, -0.03f), 0.008f, 0xFFFFFF, 0.8f);
        }
        Blush(c, {-0.42f, -0.17f}, 0.08f, 0xFF9BB0);
        Blush(c, {0.42f, -0.17f}, 0.08f, 0xFF9BB0);
        Oval(c, {0.0f, -0.1f}, {0.095f, 0.07f}, 0.0f, 0x1E1E24);
        Oval(c, {-0.02f, -0.08f}, {0.03f, 0.015f}, 0.0f, 0x6A6A78);
        Line(c, {{0.0f, -0.16f}, {0.0f, -0.2f}}, 0.01f, 0x1E1E24);
        Curve(c, {0.0f, -0.2f}, {-0.04f, -0.26f}, {-0.11f, -0.22f}, 0.01f, 0x1E1E24);
        Curve(c, {0.0f, -0.2f}, {0.04f, -0.26f}, {0.11f, -0.22f}, 0.01f, 0x1E1E24);
        return c;
    };
    return ch;
}

// Owl: violet, with ear tufts, big amber eyes and a beak.

Character Owl() {
    Character ch;
    ch.Name = "owl";
    ch.Cells = 9;
    ch.Seed = 53;
    const glm::vec2 eye{0.23f, 0.12f};
    // For a beak, Radii holds reaches from At rather than ellipsoid axes: x to either side, y
    // downwards and z upwards.
    Feature beak;
    beak.Name = "beak";
    beak.Kind = FeatureKind::Beak;
    beak.At = {0.0f, -0.07f};
    beak.Radii = {0.065f, 0.12f, 0.045f};
    beak.Rise = 0.07f;
    ch.Features = {Ear("tuft left", -40.0f * Deg, 0.17f, 0.94f, 0.03f, 0.07f),
                   Ear("tuft right", 40.0f * Deg, 0.17f, 0.94f, 0.03f, 0.07f),
                   Bump("eye left", Mirror(eye), {0.155f, 0.155f, 0.07f}, 0.05f),
                   Bump("eye right", eye, {0.155f, 0.155f, 0.07f}, 0.05f), beak};
    const Feature tuftL = ch.Features[0], tuftR = ch.Features[1];
    ch.Paint = [=] {
        Canvas c = FaceCanvas(0xE6DAFB);
        for (const Feature& t : {tuftL, tuftR}) {
            PaintSlab(c, t, 0x9466DB, 0x56389A);
            Shape(c, SlabOutline(t, -0.045f), 0x7449C0);
        }
        PaintHead(c, 0x9163D8, 0xB892F2, 0x56389A);
        // Belly feathers: rows of scallops.
        for (int row = 0; row < 3; ++row) {
            float y = -0.36f - 0.11f * static_cast<float>(row);
            // Rows hold 5, 4 and 3 scallops. Centring each row on x 0 puts the 5-row at -0.28 to
            // 0.28 and the 4-row at -0.21 to 0.21, so neighbouring rows are offset by half a step.
            int n = 5 - row;
            for (int i = 0; i < n; ++i) {
                float x = (static_cast<float>(i) - (n - 1) * 0.5f) * 0.14f;
                Curve(c, {x - 0.05f, y + 0.03f}, {x, y - 0.05f}, {x + 0.05f, y + 0.03f}, 0.01f, 0x7449C0);
            }
        }
        // Facial discs round the eyes.
        for (glm::vec2 at : {Mirror(eye), eye}) Disc(c, at, 0.25f, 0x7449C0);
        // The rims have radius 0.25 but the eyes are only 0.23 from the middle, so the two rims
        // overlap. Painting both rims, then both pale discs, then both eyes keeps one side's rim
        // from cutting into the other side.
        for (glm::vec2 at : {Mirror(eye), eye}) Disc(c, at, 0.23f, 0xEFE6FF);
        for (glm::vec2 at : {Mirror(eye), eye})
            RoundEye(c, at, {0.145f, 0.145f}, 0x3A2468, 0xFFB41F, 0x18121F, {0.075f, 0.08f}, {0.0f, -0.005f});
        // Beak.
        const glm::vec2 b = beak.At;
        // This kite extends 0.015 past the beak's base on all four corners, forming the outline.
        // The second kite is slightly smaller than the base.
        Shape(c,
              {b + glm::vec2(0.0f, -0.135f), b + glm::vec2(0.08f, 0.0f), b + glm::vec2(0.0f, 0.06f),
               b + glm::vec2(-0.08f, 0.0f)},
              0xC95E0B);
        Shape(c,
              {b + glm::vec2(0.0f, -0.115f), b + glm::vec2(0.062f, 0.0f), b + glm::vec2(0.0f, 0.042f),
               b + glm::vec2(-0.062f, 0.0f)},
              0xFF9326);
        return c;
    };
    return ch;
}

// Chick: a round yellow chick with a tuft and a little beak.

Character Chick() {
    Character ch;
    ch.Name = "chick";
    ch.Cells = 10;
    ch.Seed = 67;
    const glm::vec2 eye{0.24f, 0.12f};
    Feature beak;
    beak.Name = "beak";
    beak.Kind = FeatureKind::Beak;
    beak.At = {0.0f, -0.05f};
    beak.Radii = {0.1f, 0.085f, 0.05f};
    beak.Rise = 0.065f;
    ch.Features = {Bump("tuft", {0.0f, 0.55f}, {0.055f, 0.12f, 0.05f}, 0.045f),
                   Bump("eye left", Mirror(eye), {0.064f, 0.086f, 0.035f}, 0.025f),
                   Bump("eye right", eye, {0.064f, 0.086f, 0.035f}, 0.025f), beak};
    ch.Paint = [=] {
        Canvas c = FaceCanvas(0xFFF1BE);
        PaintHead(c, 0xFFD43A, 0xFFEE8E, 0xE29F16);
        // Tuft: a centre feather (the bump) flanked by two painted ones.
        Oval(c, {-0.11f, 0.54f}, {0.04f, 0.1f}, 25.0f * Deg, 0xE29F16);
        Oval(c, {0.11f, 0.54f}, {0.04f, 0.1f}, -25.0f * Deg, 0xE29F16);
        Oval(c, {-0.11f, 0.54f}, {0.03f, 0.088f}, 25.0f * Deg, 0xFFC21F);
        Oval(c, {0.11f, 0.54f}, {0.03f, 0.088f}, -25.0f * Deg, 0xFFC21F);
        // The centre feather goes last so that it overlaps the side feathers. Its ovals exceed the
        // bump's radii, so the bump is fully coloured.
        Oval(c, {0.0f, 0.55f}, {0.068f, 0.135f}, 0.0f, 0xE29F16);
        Oval(c, {0.0f, 0.55f}, {0.056f, 0.122f}, 0.0f, 0xFFC21F);
        // Wing tips peeking over the eggshell.
        for (float s : {-1.0f, 1.0f})
            InHead(
                c,
                [s](glm::vec2 p) {
                    // The wings extend past the rim and are trimmed by InHead. They come before
                    // the shell, which then hides their lower parts.
                    return sdf::Ellipse(p, {s * 0.56f, -0.22f}, {0.11f, 0.17f}, s * 35.0f * Deg);
                },
                0xF2B526);
        // The eggshell it is hatching from: a zigzag crack across the lower face.
        Polygon shell;
        const int teeth = 9;
        // Nine teeth give 19 points: even ones are peaks near y -0.3, odd ones valleys near -0.39,
        // and the sine adds a slight unevenness. The ends at x -0.8 and 0.8 lie outside the head,
        // so the shell's sides are not seen.
        for (int i = 0; i <= teeth * 2; ++i) {
            float x = -0.8f + 1.6f * static_cast<float>(i) / (teeth * 2);
            shell.push_back({x, (i % 2 == 0 ? -0.3f : -0.39f) + 0.02f * std::sin(x * 7.0f)});
        }
        shell.push_back({0.8f, -0.8f});
        shell.push_back({-0.8f, -0.8f});
        // Zigzag left to right, then the bottom right to left, is clockwise; reversing makes the
        // polygon counter-clockwise.
        std::reverse(shell.begin(), shell.end());
        Polygon shellEdge = shell;
        // Only the zigzag rises, since its points stay above -0.41 and the bottom corners are at
        // -0.8. Painted first, this copy shows as a thin 0.018 edge above the shell.
        for (glm::vec2& p : shellEdge)
            if (p.y > -0.5f) p.y += 0.018f;
        InHead(
            c, [&shellEdge](glm::vec2 p) { return sdf::PolygonShape(p, shellEdge); }, 0xC9BFA6);
        InHead(
            c, [&shell](glm::vec2 p) { return sdf::PolygonShape(p, shell); }, 0xFFFBF0);
        for (glm::vec3 dot : {glm::vec3(-0.3f, -0.5f, 0.03f), glm::vec3(0.22f, -0.56f, 0.024f),
                              glm::vec3(0.02f, -0.47f, 0.018f), glm::vec3(0.42f, -0.45f, 0.02f)})
            InHead(
                c,
                [dot](glm::vec2 p) {
                    return sdf::Circle(p, {dot.x, dot.y}, dot.z);
                },
                0xF2E6C8);
        Blush(c, {-0.42f, -0.1f}, 0.085f, 0xFF7F5C);
        Blush(c, {0.42f, -0.1f}, 0.085f, 0xFF7F5C);
        for (glm::vec2 at : {Mirror(eye), eye}) {
            Oval(c, at, {0.072f, 0.096f}, 0.0f, 0x141414);
            Disc(c, at + glm::vec2(0.022f, 0.034f), 0.025f, 0xFFFFFF);
            Disc(c, at + glm::vec2(-0.02f, -0.04f), 0.01f, 0xFFFFFF, 0.8f);
        }
        const glm::vec2 b = beak.At;
        Shape(c,
              {b + glm::vec2(0.0f, -0.1f), b + glm::vec2(0.115f, 0.0f), b + glm::vec2(0.0f, 0.065f),
               b + glm::vec2(-0.115f, 0.0f)},
              0xD9650A);
        Shape(c,
              {b + glm::vec2(0.0f, -0.082f), b + glm::vec2(0.097f, 0.0f), b + glm::vec2(0.0f, 0.047f),
               b + glm::vec2(-0.097f, 0.0f)},
              0xFF9A1F);
        // The line joins the beak's left and right corners, dividing it into an upper and a lower
        // half.
        Line(c, {b + glm::vec2(-0.09f, 0.0f), b + glm::vec2(0.09f, 0.0f)}, 0.006f, 0xC25A08);
        return c;
    };
    return ch;
}

} // namespace

// Names must differ, because TargetGen builds its output paths from them and a repeat would
// overwrite earlier files.
std::vector<Character> AllCharacters() { return {Cat(), Frog(), Robot(), Panda(), Owl(), Chick()}; }

} // namespace bw::tools::target
