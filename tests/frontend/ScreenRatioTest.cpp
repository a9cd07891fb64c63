// The tall-screen nudges: height / width >= 1.9 in 32-bit floats moves a world
// object by its offsets (in world space) and a UI element's lower anchor to
// Offset, once, when created; other screens and landscape ones move nothing.
#include <gtest/gtest.h>

#include "frontend/CanvasHelper.h"
#include "frontend/FrontendFixture.h"
#include "frontend/ScreenRatio.h"
#include "frontend/TransformHelper.h"
#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

namespace bladewheel::testing {
namespace {

// Covers the two helper components in real scenes, with the screen size faked through the headless
// backend.
class ScreenRatioTest : public FrontendFixture {
protected:
    // Logo carries its own offsets, while Nested relies on the defaults of 0.2 and 0.9. The rig
    // above Nested is turned by 90 degrees and scaled by 2, so a nudge in local space would come
    // out doubled and in another direction.
    void WriteLayout() {
        WriteAsset("scenes/layout.json", R"({ "objects": [
            { "name": "Logo", "position": [1, 2, 3], "components": [
                { "type": "TransformHelper", "OffsetX": 0.25, "OffsetY": 0.5 } ] },
            { "name": "Rig", "position": [10, 0, 0], "rotation": [0, 0, 90], "scale": [2, 2, 2], "children": [
                { "name": "Nested", "position": [1, 0, 0], "components": [ { "type": "TransformHelper" } ] } ] },
            { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
                { "name": "Panel", "components": [
                    { "type": "RectTransform", "AnchorMin": [0.1, 0.2], "AnchorMax": [0.8, 0.7] },
                    { "type": "CanvasHelper", "Offset": 0.85 } ] } ] } ] })");
    }
    bw::Vec3 Position(const char* name) { return Game().Find(name)->GetTransform().Position(); }
    bw::RectTransform& Panel() { return *Game().Find("Panel")->GetComponent<bw::RectTransform>(); }
};

void ExpectNear(bw::Vec3 a, bw::Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(ScreenRatioTest, OnlyScreensAtLeast1Point9TimesTallerThanWideAreNudged) {
    struct Case {
        int Width, Height;
        bool Tall;
    } cases[] = {
        {1080, 1920, false}, {1440, 2560, false}, {1080, 2051, false}, // about 1.778 and 1.899
        {1080, 2052, true},  {720, 1368, true},   {1440, 2736, true},  // exactly 1.9 in 32-bit floats
        {1080, 2160, true},  {1080, 2340, true},                       // 2.0 and about 2.167
        {1920, 1080, false}, {2736, 1440, false}, {1000, 1000, false}, // landscape and square
    };
    // One file serves the whole table; each round loads it afresh, so the nudges start again from
    // the authored values.
    WriteLayout();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        // The size must be set before the load, because the components measure the screen when
        // they are created.
        Backend().SetScreenSize({c.Width, c.Height});
        LoadScene("layout");
        Step();
        // Where Nested stands without a nudge: its local (1, 0, 0) is scaled by the rig to (2, 0,
        // 0), turned by 90 degrees and moved by (10, 0, 0).
        const bw::Vec3 nested0 = bw::Vec3(10, 0, 0) + bw::QuatFromEuler({0, 0, 90}) * bw::Vec3(2, 0, 0);
        if (c.Tall) {
            ExpectNear(Position("Logo"), {1.25f, 2.5f, 3.0f});
            ExpectNear(Position("Nested"), nested0 + bw::Vec3(0.2f, 0.9f, 0.0f)); // world units, not local
            // Only the lower anchor's y goes from 0.2 to 0.85; its x keeps the authored 0.1.
            EXPECT_EQ(Panel().AnchorMin(), bw::Vec2(0.1f, 0.85f));
        } else {
            ExpectNear(Position("Logo"), {1.0f, 2.0f, 3.0f});
            ExpectNear(Position("Nested"), nested0);
            EXPECT_EQ(Panel().AnchorMin(), bw::Vec2(0.1f, 0.2f));
        }
        EXPECT_EQ(Panel().AnchorMax(), bw::Vec2(0.8f, 0.7f));
        // The ratio is measured on each screen, including those where nothing moves.
        EXPECT_EQ(Game().Find("Logo")->GetComponent<TransformHelper>()->MeasuredRatio(),
                  float(c.Height) / float(c.Width));
        Game().UnloadScene("layout");
        Step();
        // A layout still loaded would leave a second Logo for Find to meet in the next round, so
        // the test stops here if the unload did not go through.
        ASSERT_FALSE(Game().IsSceneLoaded("layout"));
    }
    EXPECT_EQ(Problems(), 0);
}

TEST_F(ScreenRatioTest, TheNudgeHappensOnceFromTheScenePosition) {
    WriteLayout();
    Backend().SetScreenSize({1080, 2340});
    LoadScene("layout");
    // Three frames would expose a nudge repeated per frame: x would reach 1 + 3 * 0.25 = 1.75
    // instead of 1.25.
    Step(3);
    ExpectNear(Position("Logo"), {1.25f, 2.5f, 3.0f});
    // Turning the phone later changes nothing.
    Backend().SetScreenSize({2340, 1080});
    Step(2);
    ExpectNear(Position("Logo"), {1.25f, 2.5f, 3.0f});
    // A fresh load gets fresh components, nudged once more from the scene's values.
    Backend().SetScreenSize({1080, 2340});
    LoadScene("layout", bw::LoadMode::Single);
    Step();
    ExpectNear(Position("Logo"), {1.25f, 2.5f, 3.0f});
    EXPECT_EQ(Panel().AnchorMin(), bw::Vec2(0.1f, 0.85f));
}

// An inactive object's components are not created with the scene, so the nudge has to wait for the
// first activation, not for the load.
TEST_F(ScreenRatioTest, AnObjectShownLaterIsNudgedWhenItIsFirstCreated) {
    WriteAsset("scenes/late.json", R"({ "objects": [
        { "name": "Late", "active": false, "position": [0, 1, 0], "components": [ { "type": "TransformHelper" } ] } ] })");
    Backend().SetScreenSize({1080, 2160});
    LoadScene("late");
    Step();
    bw::GameObject* late = FindAny("Late");
    ASSERT_NE(late, nullptr);
    ExpectNear(late->GetTransform().Position(), {0.0f, 1.0f, 0.0f});
    late->SetActive(true);
    // No frame runs in between, so the nudge must happen inside SetActive: (0, 1, 0) plus the
    // default 0.2 and 0.9.
    ExpectNear(late->GetTransform().Position(), {0.2f, 1.9f, 0.0f});
    late->SetActive(false);
    late->SetActive(true);
    SCOPED_TRACE("created once, nudged once");
    // A second nudge on reactivation would give (0.4, 2.8, 0).
    ExpectNear(late->GetTransform().Position(), {0.2f, 1.9f, 0.0f});
}

// Dividing 1920 by a width of 0 would give infinity and pass for tall, so a zero width has to
// yield the ratio 0 instead.
TEST(ScreenRatio, RatioIs32BitAndAZeroWidthScreenIsNeverTall) {
    EXPECT_TRUE(IsTallRatio(ScreenRatio({1080, 2052})));
    EXPECT_FALSE(IsTallRatio(ScreenRatio({1080, 2051})));
    EXPECT_EQ(ScreenRatio({0, 1920}), 0.0f);
    EXPECT_FALSE(IsTallRatio(ScreenRatio({0, 0})));
}

} // namespace
} // namespace bladewheel::testing
