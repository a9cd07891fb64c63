// What a stuck knife shows: the flash where it went in, chips off the rim, the
// stick sound and the wheel's kick - and that none of it moves anything the
// game itself sees.
#include "gameplay/HitFeedback.h"
#include "RunFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Random.h"
#include "platform/render/RenderSystem.h"

namespace bw::testing {
namespace {

// Drives a real run and reads back what the feedback component shows. Helpers look the wheel and
// its component up afresh on each call, so a test holds no pointer from before a step unless it
// keeps one itself. The usual order is StartRun, a throw that ends on the hit frame, then counted
// steps, since the expected flash, chips and kick depend on the frames since the hit.
class HitFeedbackTest : public Run {
protected:
    GameObject* WheelObject() { return E().Find("Wheel"); }
    bladewheel::HitFeedback* Feedback() { return WheelObject()->GetComponent<bladewheel::HitFeedback>(); }
    Vec3 DrawnOffset(const GameObject& o) { return E().GetSystem<RenderSystem>()->DrawOffsetOf(o); }
    GameObject* Flash() { return Feedback()->Flash.Get(); }
    // Gives an empty list when the chips' root is missing, so a loop over it would then check
    // nothing; the first test asserts the count of six for that reason.
    std::vector<GameObject*> Chips() {
        std::vector<GameObject*> out;
        GameObject* root = Feedback()->Chips.Get();
        for (int i = 0; root && i < root->ChildCount(); ++i) out.push_back(root->Child(i));
        return out;
    }
    // Throws the ready knife and steps to the frame it sticks; returns it.
    GameObject* ThrowUntilStuck() {
        // Taken before the tap, while it is still the launcher's next knife. The hit count is read
        // before the tap too, so the wait ends on this throw's hit and not an earlier one.
        GameObject* knife = Launcher_()->Next();
        EXPECT_NE(knife, nullptr);
        const int before = Feedback()->Hits();
        Tap();
        EXPECT_TRUE(StepUntil([&] { return Feedback()->Hits() > before; }, 30));
        return knife;
    }
};

TEST_F(HitFeedbackTest, AStuckKnifeFlashesThrowsChipsSoundsAndKicksTheDrawnWheel) {
    StartRun(true);
    GameObject* wheel = WheelObject();
    const Vec3 wheelAt = wheel->GetTransform().Position();
    EXPECT_FALSE(Flash()->ActiveSelf()) << "nothing shows before a hit";
    for (GameObject* c : Chips()) EXPECT_FALSE(c->ActiveSelf());

    GameObject* knife = ThrowUntilStuck();
    // A copy from the hit frame. The knife is now the wheel's child and may be carried along in
    // later steps, while the chips are measured from where it went in.
    const Vec3 tip = knife->GetTransform().Position();
    EXPECT_EQ(knife->Parent(), wheel);
    ASSERT_TRUE(Flash()->ActiveSelf());
    EXPECT_NEAR(Flash()->GetTransform().Position().x, tip.x, 1e-4f) << "the flash is where the blade went in";
    EXPECT_NEAR(Flash()->GetTransform().Position().y, tip.y, 1e-4f);
    EXPECT_GT(Flash()->GetTransform().Position().z, tip.z) << "in front of the wheel's face";
    // Read on the hit frame, as the starting size for the growth check four frames later.
    const float flashStart = Flash()->GetTransform().LocalScale().x;
    ASSERT_EQ(Chips().size(), 6u);
    for (GameObject* c : Chips()) EXPECT_TRUE(c->ActiveSelf());
    auto* sound = wheel->GetComponent<AudioSource>();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsPlaying()) << "the stick sound";

    Step(4);
    const Vec3 kick = DrawnOffset(*wheel);
    EXPECT_GT(kick.y, 0.02f) << "the wheel is drawn kicked away from the blade";
    EXPECT_EQ(DrawnOffset(*knife), kick) << "its knives and target go with it";
    EXPECT_EQ(DrawnOffset(*E().Find("Launcher")), Vec3(0.0f)) << "nothing else is drawn moved";
    EXPECT_EQ(wheel->GetTransform().Position(), wheelAt) << "the wheel itself does not move";
    EXPECT_GT(Flash()->GetTransform().LocalScale().x, flashStart) << "the flash grows as it fades";
    const Vec2 centre(wheelAt);
    // Measured in x and y only, so the chips' movement towards the player can't pass for movement
    // out of the rim.
    const float tipOut = glm::distance(Vec2(tip), centre);
    for (GameObject* c : Chips()) {
        Vec3 p = c->GetTransform().Position();
        EXPECT_GT(glm::distance(Vec2(p), centre), tipOut + 0.02f) << "chips fly out of the rim";
        EXPECT_GT(p.z, tip.z) << "and towards the player";
    }

    // With the four steps above, this looks 44 frames after the hit.
    Step(40);
    EXPECT_FALSE(Flash()->ActiveSelf()) << "all of it is over in well under a second";
    for (GameObject* c : Chips()) EXPECT_FALSE(c->ActiveSelf());
    EXPECT_EQ(DrawnOffset(*wheel), Vec3(0.0f));
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(HitFeedbackTest, KnivesStickWhereTheyWouldWithoutTheKick) {
    // Three knives thrown as fast as the launcher allows into a fast wheel: the
    // second and third stick while the wheel is still drawn kicked by the one before.
    StartRun(true);
    Wheel()->WheelSpeed = 300;
    GameObject* wheel = WheelObject();
    const Vec3 wheelAt = wheel->GetTransform().Position();
    // Held as Ref, so each knife can be tested for still being there before its position is read
    // at the end.
    std::vector<Ref<GameObject>> knives;
    int kickedHits = 0;
    Vec3 drawnBefore(0.0f);
    // Ends at the third hit or after 90 frames; the hit count asserted below tells the two apart.
    for (int frame = 0; frame < 90 && Feedback()->Hits() < 3; ++frame) {
        if (knives.size() < 3 && Launcher_()->Next()) {
            knives.emplace_back(Launcher_()->Next());
            Tap();
        }
        const int hits = Feedback()->Hits();
        // Read before the step, because a hit during the step starts a kick of its own and would
        // hide whether the wheel was already displaced.
        drawnBefore = DrawnOffset(*wheel);
        Step();
        if (Feedback()->Hits() > hits && drawnBefore != Vec3(0.0f)) ++kickedHits;
        EXPECT_EQ(wheel->GetTransform().Position(), wheelAt) << "the wheel itself never moves";
    }
    ASSERT_EQ(StartGame::Mode, GameModeEnum::Play);
    ASSERT_EQ(Feedback()->Hits(), 3);
    // The first knife meets a wheel at rest and the other two a kicked one, so 2 of 3. Without
    // this the distances below could pass with no kick ever overlapping a hit.
    EXPECT_EQ(kickedHits, 2);
    for (const Ref<GameObject>& k : knives) {
        ASSERT_TRUE(k);
        // Every throw ends on the same world point, a radius below the wheel's
        // centre: in the wheel's own space each knife sits that far out.
        EXPECT_NEAR(glm::length(Vec2(k->GetTransform().LocalPosition())), 1.0f, 1e-4f);
    }
}

TEST_F(HitFeedbackTest, UnderReducedMotionTheWheelDoesNotKickButTheHitStillShows) {
    StartRun(true);
    E().GetAccessibility().ReducedMotion = true;
    ThrowUntilStuck();
    EXPECT_TRUE(Flash()->ActiveSelf());
    // Looks at every frame, since a kick dies away by itself and one late look would miss it.
    for (int f = 0; f < 12; ++f) {
        Step();
        EXPECT_EQ(DrawnOffset(*WheelObject()), Vec3(0.0f)) << "frame " << f;
    }
}

TEST_F(HitFeedbackTest, EachHitThrowsItsChipsItsOwnWayWithoutTheGamesRandomNumbers) {
    StartRun(true);
    const Vec3 point(0.0f, 10.2f, 0.0f);
    auto chipsAfterAHit = [&] {
        // A copy from before the hit. If Hit drew from the game's generator, the next numbers of
        // the two would part; they are compared before stepping, so the game's own draws don't
        // count.
        Random game = E().GetRandom();
        Feedback()->Hit(point);
        EXPECT_EQ(game.Next(), E().GetRandom().Next()) << "the game's random sequence is left alone";
        Step(3);
        std::vector<Vec3> at;
        // Relative to the hit point and three frames after its own hit in both calls, so the lists
        // differ by direction and not by time flown.
        for (GameObject* c : Chips()) at.push_back(c->GetTransform().Position() - point);
        return at;
    };
    std::vector<Vec3> first = chipsAfterAHit();
    std::vector<Vec3> second = chipsAfterAHit();
    // Lists of different length would count as unequal and let the next check pass for the wrong
    // reason.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first, second) << "the same spot, another hit: other directions";
}

} // namespace
} // namespace bw::testing
