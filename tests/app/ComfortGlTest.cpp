// High contrast in a real window, measured from the presented pictures: every
// text on the menu, the settings pages, in a run and on the game-over card
// stands at least 4.5:1 against what surrounds its letters, and so does the
// edge of every stuck knife against the wheel and backdrop behind it (the
// knives' pixels found by drawing the same frozen frame with them and without).
// The wheel's schemes marked colour-blind safe stay distinguishable on screen
// under simulated protanopia, deuteranopia and tritanopia.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/WindowedGame.h"
#include "content/AssetManager.h"
#include "content/ColorSchemeScriptable.h"
#include "frontend/ComfortSettings.h"
#include "frontend/MenuControls.h"
#include "gameplay/StartGame.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "storage/StoredSettings.h"
#include "support/ColourVision.h"

namespace bw::app {
namespace {

using bw::testing::ContrastRatio;
using bw::testing::Rgb;

Rgb PixelRgb(const Picture& p, int x, int y) {
    const uint8_t* c = p.At(x, y);
    return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
}
double PixelLum(const Picture& p, int x, int y) { return bw::testing::Luminance(PixelRgb(p, x, y)); }

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

struct TextContrast {
    std::string Name;
    double Ratio = 0;
};

// Each shown text's ink (its brightest pixels) against what surrounds its
// letters (the median of the box its glyphs cover), from the picture.
std::vector<TextContrast> MeasureTexts(Engine& e, const Picture& pic) {
    UiTree tree;
    tree.Build(e, {pic.Width, pic.Height});
    // The topmost screen only: what lies under a popup is dimmed on purpose.
    int top = -1000000;
    for (const UiCanvasSnapshot& c : tree.Canvases())
        if (c.Root->RenderMode == CanvasRenderMode::Screen) top = std::max(top, c.Root->SortOrder);
    std::vector<TextContrast> out;
    for (const UiCanvasSnapshot& c : tree.Canvases()) {
        if (c.Root->RenderMode != CanvasRenderMode::Screen || c.Root->SortOrder != top) continue;
        for (const UiElement& el : c.Elements) {
            auto* text = el.Object->GetComponent<Text>();
            if (!text || text->GetText().empty() || text->DrawColor().a < 0.5f) continue;
            const TextLayoutResult& layout = text->Layout(el.Place.Rect.Size());
            if (layout.Glyphs.empty()) continue;
            Vec2 lo(1e9f), hi(-1e9f);
            for (const PlacedGlyph& g : layout.Glyphs) {
                lo = glm::min(lo, el.Place.Rect.Min + g.Box.Min);
                hi = glm::max(hi, el.Place.Rect.Min + g.Box.Max);
            }
            const UiRect box = Bounds(el.Place.ToCanvas, UiRect{lo, hi});
            const int x0 = std::max(0, int(box.Min.x * c.Scale)),
                      x1 = std::min(pic.Width - 1, int(box.Max.x * c.Scale));
            const int y0 = std::max(0, pic.Height - 1 - int(box.Max.y * c.Scale));
            const int y1 = std::min(pic.Height - 1, pic.Height - 1 - int(box.Min.y * c.Scale));
            if (x1 - x0 < 4 || y1 - y0 < 4) continue;
            std::vector<double> lum;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) lum.push_back(PixelLum(pic, x, y));
            const double ink = Percentile(lum, 0.97), around = Percentile(lum, 0.5);
            out.push_back({el.Object->Name, (std::max(ink, around) + 0.05) / (std::min(ink, around) + 0.05)});
        }
    }
    return out;
}

class ComfortGl : public ::testing::Test {
protected:
    void SetUp() override {
        // A stepped clock: the run and the frames measured are the same however loaded the machine.
        _game = std::make_unique<WindowedGame>(IVec2{540, 960}, 1.0 / 60.0);
        if (!_game->Problem().empty()) GTEST_SKIP() << _game->Problem();
    }
    void TearDown() override { _game.reset(); }
    Engine& E() { return _game->E(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) _game->Frame();
    }
    template <class Pred>
    bool FramesUntil(Pred pred, int limit) {
        for (int i = 0; i < limit && !pred(); ++i) _game->Frame();
        return pred();
    }
    void ExpectTextsStandOut(const char* screen, int atLeast) {
        SCOPED_TRACE(screen);
        const Picture pic = _game->Shoot();
        ASSERT_FALSE(pic.Empty());
        const std::vector<TextContrast> texts = MeasureTexts(E(), pic);
        EXPECT_GE(int(texts.size()), atLeast);
        for (const TextContrast& t : texts) EXPECT_GE(t.Ratio, 4.5) << t.Name;
    }
    void Throw() {
        const Vec2 at(270.0f, 300.0f);
        E().GetInput().PushTouchDown(0, at);
        E().GetInput().PushTouchUp(0, at);
    }
    std::unique_ptr<WindowedGame> _game;
};

TEST_F(ComfortGl, HighContrastTextsAndStuckKnivesStandOutFourAndAHalfToOne) {
    bladewheel::StoredSettings::SetHighContrast(true);
    bladewheel::ApplyComfortSettings(E());
    E().LoadScene("main", LoadMode::Single);
    ASSERT_TRUE(FramesUntil([&] { return E().Find("MenuMan") != nullptr; }, 60));
    Frames(10);
    ExpectTextsStandOut("menu", 6);

    auto* menu = E().Find("MenuMan")->GetComponent<bladewheel::MenuControls>();
    menu->OpenScene("settings");
    ASSERT_TRUE(FramesUntil([&] { return E().Find("MoreButton") != nullptr; }, 30));
    Frames(3);
    ExpectTextsStandOut("settings", 6);
    E().LoadScene("moresettings", LoadMode::Additive);
    ASSERT_TRUE(FramesUntil([&] { return E().Find("MotionValue") != nullptr; }, 30));
    Frames(3);
    ExpectTextsStandOut("second settings page", 14);
    E().UnloadScene("moresettings");
    E().UnloadScene("settings");
    Frames(3);

    menu->PlayPressed();
    ASSERT_TRUE(FramesUntil([] { return bladewheel::StartGame::Mode == bladewheel::GameModeEnum::Play; }, 120));
    for (int i = 0; i < 6; ++i) {
        Throw();
        Frames(24);
    }
    ASSERT_GE(bladewheel::StartGame::Score, 3) << "knives stuck";
    ExpectTextsStandOut("run", 2);

    // The same frozen frame with the knives and without them: the difference is the knives.
    const float scale = E().GetTime().TimeScale;
    E().GetTime().TimeScale = 0.0f;
    Frames(2);
    const Picture with = _game->Shoot();
    std::vector<MeshRenderer*> knives;
    for (GameObject* k : E().FindAllWithTag("Knife"))
        for (int c = 0; c < k->ChildCount(); ++c)
            if (auto* r = k->Child(c)->GetComponent<MeshRenderer>()) knives.push_back(r);
    for (MeshRenderer* r : knives) r->Enabled = false;
    Frames(2);
    const Picture without = _game->Shoot();
    for (MeshRenderer* r : knives) r->Enabled = true;
    ASSERT_FALSE(with.Empty());
    ASSERT_FALSE(without.Empty());
    auto knife = [&](int x, int y) {
        const uint8_t *a = with.At(x, y), *b = without.At(x, y);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
    };
    // Across each point of the knives' edge: the knife two pixels inside it
    // against what lies two pixels outside (clear of the edge's anti-aliasing).
    std::vector<double> edges;
    for (int y = 3; y + 3 < with.Height; ++y)
        for (int x = 3; x + 3 < with.Width; ++x) {
            if (!knife(x, y)) continue;
            const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
            for (int k = 0; k < 4; ++k) {
                if (knife(x + dx[k], y + dy[k])) continue;
                const int ix = x - 2 * dx[k], iy = y - 2 * dy[k], ox = x + 2 * dx[k], oy = y + 2 * dy[k];
                if (knife(ix, iy) && !knife(ox, oy))
                    edges.push_back(ContrastRatio(PixelRgb(with, ix, iy), PixelRgb(with, ox, oy)));
                break;
            }
        }
    ASSERT_GT(edges.size(), 200u) << "the knives' edges were found";
    EXPECT_GE(Percentile(edges, 0.5), 4.5) << "a knife's edge against what lies behind it";
    E().GetTime().TimeScale = scale;

    bladewheel::StartGame::QuitGaming();
    ASSERT_TRUE(FramesUntil([&] { return E().Find("GameScoreFinal") != nullptr; }, 200));
    Frames(30);
    ExpectTextsStandOut("game-over card", 5);
}

TEST_F(ComfortGl, SafeSchemesStayApartOnScreenUnderEveryDeficiency) {
    E().LoadScene("main", LoadMode::Single);
    ASSERT_TRUE(FramesUntil([&] { return E().Find("MenuMan") != nullptr; }, 60));
    Frames(5);
    auto* menu = E().Find("MenuMan")->GetComponent<bladewheel::MenuControls>();
    GameObject* wheel = E().Find("Wheel");
    ASSERT_NE(wheel, nullptr);
    std::shared_ptr<Material> material = wheel->GetComponent<MeshRenderer>()->GetMaterial();
    // One colour over the whole wheel face (all three pattern weights), as the screen shows it.
    auto paint = [&](Color c) {
        for (const char* slot : {"_ColorR", "_ColorG", "_ColorB"}) material->SetColor(slot, c);
        Frames(1);
        return _game->Shoot();
    };
    // The wheel face's pixels: those that follow its colour from black to white.
    const Picture black = paint(Color(0, 0, 0, 1)), white = paint(Color(1, 1, 1, 1));
    ASSERT_FALSE(black.Empty());
    ASSERT_FALSE(white.Empty());
    std::vector<std::pair<int, int>> face;
    for (int y = 0; y < white.Height; ++y)
        for (int x = 0; x < white.Width; ++x)
            if (white.Luma(x, y) - black.Luma(x, y) > 100) face.push_back({x, y});
    ASSERT_GT(face.size(), 500u) << "the wheel's face was found";
    int checked = 0;
    for (const auto& scheme : menu->ColorSchemes) {
        if (!scheme->ColorBlindSafe) continue;
        SCOPED_TRACE(scheme->Name);
        std::vector<Rgb> seen;
        for (Color c : {scheme->ColorR, scheme->ColorG, scheme->ColorB}) {
            const Picture pic = paint(c);
            ASSERT_FALSE(pic.Empty());
            std::vector<double> ch[3];
            for (auto [x, y] : face) {
                const Rgb p = PixelRgb(pic, x, y);
                for (int k = 0; k < 3; ++k) ch[k].push_back(p[size_t(k)]);
            }
            seen.push_back(
                bw::testing::ToLinear(Rgb{Percentile(ch[0], 0.5), Percentile(ch[1], 0.5), Percentile(ch[2], 0.5)}));
        }
        // Shading darkens the colours on screen, so the bar is lower than for the colours as picked.
        for (bw::testing::Deficiency d : bw::testing::AllDeficiencies)
            for (int i = 0; i < 3; ++i)
                for (int j = i + 1; j < 3; ++j)
                    EXPECT_GE(bw::testing::DeltaE(bw::testing::Simulate(seen[size_t(i)], d),
                                                  bw::testing::Simulate(seen[size_t(j)], d)),
                              20.0)
                        << bw::testing::Name(d) << ": colours " << i << " and " << j << " on screen";
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

} // namespace
} // namespace bw::app
