// Stuck knives must read against what is behind them: every knife skin, stuck
// in a still wheel at 540 x 960 under every wheel skin and colour scheme, stands
// out from the pixels it covers by at least 3:1 (the contrast ratio of relative
// luminances, as WCAG measures it for large shapes). Each knife is found in the
// picture by showing it alone over the same frame without knives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/WindowedGame.h"
#include "content/AssetManager.h"
#include "content/ColorSchemeScriptable.h"
#include "frontend/MenuControls.h"
#include "gameplay/Launcher.h"
#include "gameplay/StartGame.h"
#include "gameplay/WheelHandler.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace bw::app {
namespace {

using bladewheel::GameModeEnum;
using bladewheel::StartGame;

// Relative luminance of an sRGB pixel (0 black .. 1 white).
double Luminance(const uint8_t* p) {
    auto lin = [](uint8_t c) {
        double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

double Ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Measure {
    int Pixels = 0;    // of this part of the knife's silhouette
    double Knife = 0;  // sum of their luminances as the knife is drawn
    double Behind = 0; // and of the same pixels without the knives
    double Contrast() const { return Pixels > 0 ? Ratio(Knife / Pixels, Behind / Pixels) : 0.0; }
};

// Each knife's blade (the half nearer the wheel's centre) and handle (the outer
// half). The silhouettes are where the flat-magenta frame differs from the bare
// one; a pixel belongs to the knife nearest to it in angle round the wheel's
// centre (they stand a sixth of a turn apart).
struct KnifeParts {
    Measure Blade, Handle;
};
std::vector<KnifeParts> Measured(const Picture& with, const Picture& bare, const Picture& flat, Vec2 centre,
                                 const std::vector<float>& angles) {
    struct Pixel {
        size_t Knife;
        float Radius;
        double With, Bare;
    };
    std::vector<Pixel> pixels;
    for (int y = 0; y < bare.Height; ++y)
        for (int x = 0; x < bare.Width; ++x) {
            const uint8_t *f = flat.At(x, y), *b = bare.At(x, y);
            if (std::abs(f[0] - b[0]) + std::abs(f[1] - b[1]) + std::abs(f[2] - b[2]) < 120) continue;
            float angle = std::atan2(centre.y - float(y), float(x) - centre.x);
            size_t best = 0;
            float bestGap = 10.0f;
            for (size_t k = 0; k < angles.size(); ++k) {
                float gap = std::fabs(std::remainder(angle - angles[k], 6.2831853f));
                if (gap < bestGap) {
                    bestGap = gap;
                    best = k;
                }
            }
            pixels.push_back(
                {best, glm::distance(Vec2(float(x), float(y)), centre), Luminance(with.At(x, y)), Luminance(b)});
        }
    std::vector<KnifeParts> out(angles.size());
    for (size_t k = 0; k < angles.size(); ++k) {
        float lo = 1e9f, hi = 0.0f;
        for (const Pixel& p : pixels)
            if (p.Knife == k) {
                lo = std::min(lo, p.Radius);
                hi = std::max(hi, p.Radius);
            }
        const float middle = (lo + hi) / 2.0f;
        for (const Pixel& p : pixels) {
            if (p.Knife != k) continue;
            Measure& m = p.Radius < middle ? out[k].Blade : out[k].Handle;
            m.Pixels += 1;
            m.Knife += p.With;
            m.Behind += p.Bare;
        }
    }
    return out;
}

TEST(KnifeContrastGl, EveryStuckKnifeStandsOutFromTheWheelAndBackdropBehindIt) {
    // A fixed step: on real frame time a loaded machine's long frames would carry
    // a knife's throw and the chips' fall a different distance each run.
    WindowedGame game({540, 960}, 1.0 / 60.0);
    if (!game.Problem().empty()) GTEST_SKIP() << game.Problem();
    Engine& e = game.E();
    e.LoadScene("main", LoadMode::Single);
    for (int i = 0; i < 200 && !e.Find("MenuMan"); ++i) e.Frame();
    e.Frame(); // the menu comes with main; its components start in the next frame
    GameObject* menuMan = e.Find("MenuMan");
    ASSERT_NE(menuMan, nullptr);
    const auto schemes = menuMan->GetComponent<bladewheel::MenuControls>()->ColorSchemes;
    ASSERT_FALSE(schemes.empty());
    ASSERT_TRUE(bladewheel::AssetManager::Knives && bladewheel::AssetManager::WheelMaterials);
    const auto knifeFabs = *bladewheel::AssetManager::Knives;
    const auto wheelSkins = *bladewheel::AssetManager::WheelMaterials;

    StartGame::StartGaming();
    for (int i = 0; i < 200 && StartGame::Mode != GameModeEnum::Play; ++i) e.Frame();
    ASSERT_EQ(StartGame::Mode, GameModeEnum::Play);
    GameObject* wheel = e.Find("Wheel");
    auto* launcher = e.Find("Launcher")->GetComponent<bladewheel::Launcher>();
    wheel->GetComponent<bladewheel::WheelHandler>()->WheelSpeed = 0;

    // One knife of each skin, thrown for real, the wheel turned a sixth between throws.
    std::vector<Ref<GameObject>> models;
    std::vector<std::string> names;
    for (size_t k = 0; k < knifeFabs.size(); ++k) {
        launcher->Pool.Setup(knifeFabs[k]);
        if (GameObject* old = launcher->Next()) old->SetActive(false);
        launcher->InstantiateNext();
        e.Frame();
        GameObject* knife = launcher->Next();
        ASSERT_NE(knife, nullptr);
        names.push_back(knifeFabs[k]->Name);
        e.GetInput().PushTouchDown(0, {270, 400});
        e.GetInput().PushTouchUp(0, {270, 400});
        for (int f = 0; f < 20; ++f) e.Frame();
        ASSERT_EQ(knife->Parent(), wheel) << names.back() << " did not stick";
        GameObject* model = nullptr;
        for (int c = 0; c < knife->ChildCount(); ++c)
            if (knife->Child(c)->Name == "Model") model = knife->Child(c);
        ASSERT_NE(model, nullptr);
        models.emplace_back(model);
        Vec3 euler = wheel->GetTransform().EulerAngles();
        wheel->GetTransform().SetEulerAngles({euler.x, euler.y, euler.z + 360.0f / float(knifeFabs.size())});
    }
    ASSERT_EQ(StartGame::Mode, GameModeEnum::Play) << "the knives were meant to land apart";
    if (GameObject* ready = launcher->Next()) ready->SetActive(false);
    for (int f = 0; f < 60; ++f) e.Frame(); // the last hit's flash and chips are over
    e.GetTime().TimeScale = 0;              // the launcher's bob and the wheel hold still
    // What is measured is the knife against the wheel and the backdrop, not the score over them.
    e.Find("PlayCanvas")->SetActive(false);

    // Where each knife points on screen, from the wheel's centre (y up).
    Camera* cam = e.Find("cmPlayCam")->GetComponent<Camera>();
    const IVec2 screen = e.ScreenSize();
    ASSERT_EQ(screen, IVec2(540, 960));
    const Vec3 c = cam->WorldToScreenPoint(wheel->GetTransform().Position(), screen);
    const Vec2 centre(c.x, float(screen.y) - c.y); // in picture rows, top-down
    std::vector<float> angles;
    for (const Ref<GameObject>& m : models) {
        Vec3 p = cam->WorldToScreenPoint(m->GetTransform().Position(), screen);
        angles.push_back(std::atan2(p.y - c.y, p.x - c.x));
    }

    // The knives drawn flat magenta show exactly where they are.
    auto magenta = std::make_shared<Material>("unlit");
    magenta->SetColor("_Color", Color(1, 0, 1, 1));
    std::vector<std::shared_ptr<Material>> own;
    for (const Ref<GameObject>& m : models) {
        auto* r = m->GetComponent<MeshRenderer>();
        ASSERT_TRUE(r->Materials.empty()) << "a knife with one material per part: restore them all";
        own.push_back(r->GetMaterial());
    }

    // Every scheme once, each on the next wheel skin in turn.
    for (size_t s = 0; s < schemes.size(); ++s) {
        std::shared_ptr<Material> skin = wheelSkins[s % wheelSkins.size()]->Clone();
        skin->SetColor("_ColorR", schemes[s]->ColorR);
        skin->SetColor("_ColorG", schemes[s]->ColorG);
        skin->SetColor("_ColorB", schemes[s]->ColorB);
        wheel->GetComponent<MeshRenderer>()->SetMaterial(skin);
        for (const Ref<GameObject>& m : models) m->SetActive(false);
        const Picture bare = game.Shoot();
        for (const Ref<GameObject>& m : models) m->SetActive(true);
        const Picture with = game.Shoot();
        for (size_t k = 0; k < models.size(); ++k) models[k]->GetComponent<MeshRenderer>()->SetMaterial(magenta);
        const Picture flat = game.Shoot();
        for (size_t k = 0; k < models.size(); ++k) models[k]->GetComponent<MeshRenderer>()->SetMaterial(own[k]);
        ASSERT_FALSE(bare.Empty() || with.Empty() || flat.Empty());
        std::vector<KnifeParts> measured = Measured(with, bare, flat, centre, angles);
        for (size_t k = 0; k < models.size(); ++k) {
            SCOPED_TRACE(names[k] + " on " + skin->Name + " with " + schemes[s]->Name);
            const KnifeParts& p = measured[k];
            EXPECT_GT(p.Blade.Pixels + p.Handle.Pixels, 250) << "the knife is too small to judge at 540 x 960";
            EXPECT_GE(p.Blade.Contrast(), 3.0) << "blade, " << p.Blade.Pixels << " pixels";
            EXPECT_GE(p.Handle.Contrast(), 3.0) << "handle, " << p.Handle.Pixels << " pixels";
        }
    }
}

} // namespace
} // namespace bw::app
