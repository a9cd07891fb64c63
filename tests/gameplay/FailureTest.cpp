// The failure's burst over the real content: the intact model is hidden, every
// piece is flung, and the pieces' bodies go 5 s of game time later, leaving
// them where they lie. And the splash's ExplodeOnContact: it spins the first
// body that hits it, only that one, and moves on to "main" after 2.5 s.
#include <gtest/gtest.h>

#include <cmath>

#include "RunFixture.h"
#include "gameplay/ExplodeOnContact.h"
#include "gameplay/Exploder.h"
#include "platform/physics/RigidBody.h"

namespace bw::testing {
namespace {

using bladewheel::Exploder;

TEST_F(Run, TheBurstHidesTheModelFlingsEveryPieceAndStillsItFiveSecondsLater) {
    Exploder& exploder = *E().Find("Wheel")->GetComponent<Exploder>();
    // Both are held from the start because each is hidden for part of the test, and Find does not
    // return a hidden object.
    Ref<GameObject> fractured = exploder.Root, model = exploder.Original;
    ASSERT_TRUE(fractured);
    ASSERT_TRUE(model);
    ASSERT_FALSE(fractured->ActiveSelf()) << "armed: the pieces wait hidden";
    ASSERT_EQ(size_t(fractured->ChildCount()), exploder.Bodies().size()) << "every piece has a body";
    ASSERT_GE(fractured->ChildCount(), 2);
    StartRun(true);
    // The places before the burst, against which each piece's travel is measured further down.
    std::vector<Vec3> before;
    for (int i = 0; i < fractured->ChildCount(); ++i) before.push_back(fractured->Child(i)->GetTransform().Position());

    Throw();
    Tap();
    ASSERT_TRUE(StepUntil([] { return StartGame::Mode == GameModeEnum::Paused; }, 30));
    // The 5 s are counted from the step at which the mode was seen to change. The margins used
    // below, 0.1 s before and 0.05 s after, leave room for the length of a step.
    const double burstAt = E().GetTime().GameClock;
    EXPECT_FALSE(model->ActiveSelf()) << "the intact model is hidden";
    EXPECT_TRUE(fractured->ActiveSelf());
    EXPECT_EQ(fractured->Parent(), nullptr) << "the pieces leave the turning wheel";
    Step();
    // Gravity alone gives a piece well under 0.5 m/s in a frame or two of slow motion.
    for (int i = 0; i < fractured->ChildCount(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        const RigidBody* body = fractured->Child(i)->GetComponent<RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_GT(glm::length(body->Velocity), 0.5f) << "the explosion flings every piece";
    }
    // Twenty frames after the burst in all. A velocity alone does not prove that a piece went
    // anywhere, so its position must also have changed by more than 1 cm.
    Step(19);
    for (int i = 0; i < fractured->ChildCount(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        EXPECT_GT(glm::distance(fractured->Child(i)->GetTransform().Position(), before[size_t(i)]), 0.01f)
            << "the explosion moves every piece";
    }
    // Counts afresh on every call, so the same lambda serves before and after the removal.
    auto bodies = [&] {
        int n = 0;
        for (int i = 0; i < fractured->ChildCount(); ++i)
            n += fractured->Child(i)->GetComponent<RigidBody>() != nullptr;
        return n;
    };
    // The wait is on the game clock and not on a number of frames, since in slow motion a frame is
    // worth less game time. The 2000 frames are only a cap; at full speed 5 s would take about
    // 300.
    ASSERT_TRUE(StepUntil([&] { return E().GetTime().GameClock >= burstAt + 4.9; }, 2000));
    EXPECT_EQ(bodies(), fractured->ChildCount()) << "still flying at 4.9 s of game time";
    ASSERT_TRUE(StepUntil([&] { return E().GetTime().GameClock >= burstAt + 5.05; }, 60));
    EXPECT_EQ(bodies(), 0) << "every body removed at 5 s";
    std::vector<Vec3> resting;
    for (int i = 0; i < fractured->ChildCount(); ++i) resting.push_back(fractured->Child(i)->GetTransform().Position());
    // With the bodies gone nothing may move the pieces, so 30 frames later the positions must
    // match exactly, without a tolerance.
    Step(30);
    for (int i = 0; i < fractured->ChildCount(); ++i)
        EXPECT_EQ(fractured->Child(i)->GetTransform().Position(), resting[size_t(i)])
            << "the pieces stay where they are";
}

class Burst : public ScratchGameFixture {};

// Pieces far apart and weightless: only the explosion can move them, so each
// one's velocity shows its own impulse, pointing away from the centre.
TEST_F(Burst, TheExplosionPushesEveryPieceAwayFromTheCentre) {
    const char* piece = R"({"type": "RigidBody", "UseGravity": false}, {"type": "SphereCollider", "Radius": 0.2})";
    // The pieces lie 2 units from the centre, well inside the radius of 10, and an UpwardForce of
    // 0 adds no lift that could blur the direction. Loose has no RigidBody, so the four children
    // give three bodies.
    LoadScratchScene("s", std::string(R"({"objects": [{"name": "Wheel", "components": [
        {"type": "Exploder", "Force": 50, "Radius": 10, "UpwardForce": 0}], "children": [
        {"name": "Fractured", "children": [
            {"name": "P0", "position": [2, 0, 0], "components": [)") +
                              piece + R"(]},
            {"name": "P1", "position": [-2, 0, 0], "components": [)" +
                              piece + R"(]},
            {"name": "Loose", "position": [0, 5, 0]},
            {"name": "P2", "position": [0, -2, 0], "components": [)" +
                              piece + R"(]}]},
        {"name": "Model"}]}]})");
    GameObject* wheel = E().Find("Wheel");
    Exploder& exploder = *wheel->GetComponent<Exploder>();
    // Looked up before SetExploder hides it, as Find would not return it afterwards.
    Ref<GameObject> fractured = E().Find("Fractured");
    exploder.SetExploder(fractured.Get(), E().Find("Model"));
    EXPECT_EQ(exploder.Bodies().size(), 3u) << "a child without a body adds nothing";
    EXPECT_FALSE(fractured->ActiveSelf());
    Step();
    exploder.Explode();
    Step(2);
    const Vec3 centre = fractured->GetTransform().Position();
    for (const char* name : {"P0", "P1", "P2"}) {
        SCOPED_TRACE(name);
        GameObject* p = E().Find(name);
        ASSERT_NE(p, nullptr);
        const Vec3 v = p->GetComponent<RigidBody>()->Velocity;
        EXPECT_GT(glm::length(v), 0.1f);
        // A positive dot product means that the velocity points outwards: P1 lies at x = -2, so a
        // push towards negative x gives a product above zero.
        EXPECT_GT(glm::dot(v, p->GetTransform().Position() - centre), 0.0f) << "away from the centre";
    }
    EXPECT_FALSE(E().Find("Model")) << "the intact model is hidden";
}

class Splash : public ScratchGameFixture {};

TEST_F(Splash, TheTitleSpinsTheFirstBodyThatHitsItOnlyAndMovesOnToMain) {
    // The scratch content gets a "main" of its own, as the splash has to find a scene of that name
    // to move on to.
    WriteAsset("scenes/main.json", R"({"objects": [{"name": "MainMarker"}]})");
    // Two bodies fall onto the title, the second well after the first.
    LoadScratchScene("s", R"({"objects": [
        {"name": "Title", "components": [{"type": "BoxCollider", "Size": [4, 0.5, 1]}, {"type": "ExplodeOnContact"}]},
        {"name": "First", "position": [-1, 1, 0], "components": [{"type": "RigidBody", "Mass": 1},
            {"type": "BoxCollider", "Size": [0.2, 0.2, 0.2]}]},
        {"name": "Second", "position": [1, 4, 0], "components": [{"type": "RigidBody", "Mass": 1},
            {"type": "BoxCollider", "Size": [0.2, 0.2, 0.2]}]}]})");
    // The boxes fall at x = -1 and x = 1 onto a title 4 wide, so both hit it and neither hits the
    // other. They touch it with their centres at 0.25 + 0.1 = 0.35, so First falls 0.65 and Second
    // 3.65.
    RigidBody& first = *E().Find("First")->GetComponent<RigidBody>();
    RigidBody& second = *E().Find("Second")->GetComponent<RigidBody>();
    const float defaultCap = second.MaxAngularVelocity;
    // The cap of 1000 is the sign that a body was spun. Second's cap, read beforehand, must keep
    // its value throughout.
    ASSERT_TRUE(StepUntil([&] { return first.MaxAngularVelocity == 1000.0f; }, 60)) << "the first hit";
    EXPECT_GT(std::abs(first.AngularVelocity.z), 1.0f) << "spun about z";
    EXPECT_EQ(second.MaxAngularVelocity, defaultCap);
    // The second lands too, and is left alone.
    ASSERT_TRUE(StepUntil([&] { return E().Find("Second")->GetTransform().Position().y < 0.6f; }, 120));
    // At 0.6 the second box is still above its contact height of 0.35, so a few more frames let it
    // land before it is checked.
    Step(3);
    EXPECT_EQ(second.MaxAngularVelocity, defaultCap) << "only the first body is spun";
    EXPECT_LT(std::abs(second.AngularVelocity.z), 1.0f);

    // The move to "main" is caught between 2.45 and 2.55 s of game time, so one that comes too
    // early fails as surely as one that comes too late.
    ASSERT_TRUE(StepUntil([&] { return E().GetTime().GameClock >= 2.45; }, 200));
    EXPECT_TRUE(E().IsSceneLoaded("s")) << "still the splash at 2.45 s";
    ASSERT_TRUE(StepUntil([&] { return E().GetTime().GameClock >= 2.55; }, 10));
    // Two more frames leave time for the change of scene to be carried out once it is due.
    Step(2);
    EXPECT_FALSE(E().IsSceneLoaded("s"));
    EXPECT_TRUE(E().IsSceneLoaded("main")) << "replaced by \"main\" 2.5 s after it started";
    EXPECT_EQ(Problems(), 0);
}

} // namespace
} // namespace bw::testing
