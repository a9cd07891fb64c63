// The menu's layout as the player sees it in a real window, read from the
// presented pictures: each carousel arrow points away from its row's middle,
// also when a right-to-left language mirrors the layout (the buttons trade
// places and their arrows must turn with them), at every text size and in
// high contrast; and in a game that starts in Arabic, the language taken from
// the environment before the splash, as a player's desktop starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/WindowedGame.h"
#include "frontend/ComfortSettings.h"
#include "frontend/Language.h"
#include "platform/core/Translation.h"
#include "platform/ui/RectTransform.h"
#include "storage/StoredSettings.h"

namespace bw::app {
namespace {

// A rectangle of the picture in pixels (rows top-down), from a UI element's screen rect (y up).
struct PixelBox {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};
PixelBox ToPixels(const Picture& pic, const UiRect& screen) {
    return {std::max(0, int(screen.Min.x)), std::max(0, pic.Height - int(screen.Max.y)),
            std::min(pic.Width - 1, int(screen.Max.x)), std::min(pic.Height - 1, pic.Height - 1 - int(screen.Min.y))};
}

// Which way a drawn chevron in the box points: -1 left ("<"), +1 right (">"),
// 0 when no clear chevron is there. Its tip is the ink's outermost column in the
// middle rows; its two arms end furthest the other way in the top and bottom rows.
int ChevronDirection(const Picture& pic, const PixelBox& box, int inkLuma = 200) {
    std::vector<std::pair<int, int>> rows; // (leftmost, rightmost) ink per row that has any
    std::vector<int> rowY;
    for (int y = box.Y0; y <= box.Y1; ++y) {
        int lo = -1, hi = -1;
        for (int x = box.X0; x <= box.X1; ++x)
            if (pic.Luma(x, y) >= inkLuma) {
                if (lo < 0) lo = x;
                hi = x;
            }
        if (lo >= 0) {
            rows.push_back({lo, hi});
            rowY.push_back(y);
        }
    }
    if (rows.size() < 8) return 0;
    const size_t n = rows.size(), band = std::max<size_t>(1, n / 5);
    auto meanOf = [&](size_t from, size_t to, bool left) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += left ? rows[i].first : rows[i].second;
        return sum / double(to - from);
    };
    const size_t mid = n / 2;
    const double midLeft = meanOf(mid - band / 2, mid - band / 2 + band, true);
    const double endsLeft = (meanOf(0, band, true) + meanOf(n - band, n, true)) * 0.5;
    const double midRight = meanOf(mid - band / 2, mid - band / 2 + band, false);
    const double endsRight = (meanOf(0, band, false) + meanOf(n - band, n, false)) * 0.5;
    const double width = double(box.X1 - box.X0);
    if (midLeft < endsLeft - width * 0.08 && midRight < endsRight - width * 0.08) return -1;
    if (midLeft > endsLeft + width * 0.08 && midRight > endsRight + width * 0.08) return 1;
    return 0;
}

int ChoiceOf(const char* code) {
    const auto languages = ShippedLanguages();
    for (size_t i = 0; i < languages.size(); ++i)
        if (std::string_view(languages[i].Code) == code) return int(i) + 1;
    return 0;
}

class MenuLayoutGl : public ::testing::Test {
protected:
    void SetUp() override {
        _game = std::make_unique<WindowedGame>(IVec2{540, 960});
        if (!_game->Problem().empty()) GTEST_SKIP() << _game->Problem();
    }
    // The menu as a launch shows it, with the comfort settings and language already chosen.
    void OpenMenu() {
        E().LoadScene("main", LoadMode::Single);
        for (int i = 0; i < 60 && !(E().Find("MenuMan") && E().Find("WheelPrev")); ++i) _game->Frame();
        ASSERT_NE(E().Find("WheelPrev"), nullptr);
        Frames(10);
    }
    void TearDown() override {
        Translation::UseCatalog("en", {});
        _game.reset();
    }
    Engine& E() { return _game->E(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) _game->Frame();
    }
    // Each carousel arrow of the menu on screen points away from its row's middle.
    void ExpectArrowsPointOutwards() {
        const Picture pic = _game->Shoot();
        ASSERT_FALSE(pic.Empty());
        const float middle = float(pic.Width) * 0.5f;
        for (const char* row : {"Wheel", "Knife", "Target"}) {
            for (const char* side : {"Prev", "Next"}) {
                const std::string name = std::string(row) + side;
                SCOPED_TRACE(name);
                GameObject* button = E().Find(name);
                ASSERT_NE(button, nullptr);
                const UiRect rect = button->GetComponent<RectTransform>()->ScreenRect();
                const int outwards = rect.Center().x < middle ? -1 : 1;
                EXPECT_EQ(ChevronDirection(pic, ToPixels(pic, rect)), outwards)
                    << "the arrow " << (outwards < 0 ? "on the left" : "on the right")
                    << " does not point outwards (0: no arrow seen)";
            }
        }
    }
    std::unique_ptr<WindowedGame> _game;
};

// The game as a player's desktop starts it in Arabic: the language comes from
// the environment when the game installs, before any text exists, and the
// first scene is the splash, which brings the menu in.
class MenuLayoutGlFromEnvironment : public MenuLayoutGl {
protected:
    void SetUp() override {
        _lcAll.emplace("LC_ALL", nullptr);
        _lcMessages.emplace("LC_MESSAGES", nullptr);
        _lang.emplace("LANG", nullptr);
        _language.emplace("LANGUAGE", "ar");
        MenuLayoutGl::SetUp();
    }
    void TearDown() override {
        MenuLayoutGl::TearDown();
        _language.reset();
        _lang.reset();
        _lcMessages.reset();
        _lcAll.reset();
    }
    std::optional<testing::ScopedEnv> _lcAll, _lcMessages, _lang, _language;
};

TEST_F(MenuLayoutGl, CarouselArrowsPointOutwardsInEitherDirectionOfLayout) {
    const struct {
        const char* Language;
        int TextSize;
        bool HighContrast;
    } cases[] = {{"en", 100, false}, {"ar", 100, false}, {"ar", 150, false}, {"ar", 125, true}, {"en", 150, true}};
    for (const auto& c : cases) {
        const char* code = c.Language;
        SCOPED_TRACE(std::string(code) + " at " + std::to_string(c.TextSize) + " %" +
                     (c.HighContrast ? ", high contrast" : ""));
        bladewheel::StoredSettings::SetTextSize(c.TextSize);
        bladewheel::StoredSettings::SetHighContrast(c.HighContrast);
        bladewheel::ApplyComfortSettings(E());
        bladewheel::ChooseLanguage(ChoiceOf(code));
        ASSERT_EQ(Translation::Language(), code);
        OpenMenu();
        ExpectArrowsPointOutwards();
    }
}

TEST_F(MenuLayoutGlFromEnvironment, CarouselArrowsPointOutwardsWhenTheGameStartsInArabic) {
    ASSERT_EQ(Translation::Language(), "ar") << "the language from the environment, applied at install";
    E().LoadScene("splash", LoadMode::Single);
    for (int i = 0; i < 600 && !(E().Find("WheelPrev") && !E().IsSceneLoaded("splash")); ++i) _game->Frame();
    ASSERT_NE(E().Find("WheelPrev"), nullptr) << "the splash never brought the menu in";
    Frames(10);
    ASSERT_TRUE(MirroredLayout());
    ExpectArrowsPointOutwards();
}

} // namespace
} // namespace bw::app
