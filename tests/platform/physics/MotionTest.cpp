// Motion through the real frame loop: gravity over fixed steps, the time scale,
// the per-frame step cap, impulses, the spin cap, removing a body, teleporting.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.h"

namespace bw::testing {
namespace {

// Compares the motion of bodies with values worked out by hand. A test writes a falling ball, a
// set of weightless pieces or a scene of its own, loads it, acts on the bodies and then checks
// positions, velocities or step counts after a number of frames. Where a test names no lengths, a
// frame is one step of 0.02 s, so Step(10) is 0.2 s. A linear impulse shows in Velocity at once,
// while spin, positions and deferred removals are read after a step.
class Motion : public PhysicsFixture {
protected:
    void WriteDrop() {
        WriteAsset("scenes/drop.json", R"({"objects": [
            {"name": "Ball", "position": [0, 10, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "Radius": 0.5}]}]})");
    }
    // Free pieces: unit spheres of 1 kg without gravity, at the given places.
    void WritePieces(const std::vector<Vec3>& at) {
        std::string objects;
        for (size_t i = 0; i < at.size(); ++i) {
            // Names follow the order of the list (P0, P1, ...), and the comma goes before each
            // piece but the first to keep the JSON valid. No mass is written, so the 1 kg is the
            // component's default.
            objects +=
                std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) + R"(", "position": [)" +
                std::to_string(at[i].x) + "," + std::to_string(at[i].y) + "," + std::to_string(at[i].z) +
                R"(], "components": [{"type": "RigidBody", "UseGravity": false}, {"type": "SphereCollider", "Radius": 0.1}]})";
        }
        WriteAsset("scenes/pieces.json", R"({"objects": [)" + objects + "]}");
    }
};

TEST_F(Motion, ADroppedBodyFallsTheSameOverHalfAsManyStepsOfTwiceTheLength) {
    struct Case {
        float Fixed;
        double Frame;
        float TimeScale;
        int Frames;
        int64_t Steps;
    } cases[] = {
        {0.02f, 0.02, 1.0f, 25, 25},     // 0.5 s in 25 steps
        {0.01f, 0.01, 1.0f, 50, 50},     // 0.5 s in 50 finer steps
        {0.01f, 0.02, 1.0f, 25, 50},     // two steps a frame
        {0.02f, 0.02, 0.5f, 50, 25},     // half speed: twice the frames for the same fall
        {0.02f, 1.0 / 60, 1.0f, 30, 25}, // frames that do not divide the step
    };
    const float t = 0.5f;
    const float exact = 10.0f - 0.5f * 9.81f * t * t;
    // Each case covers 0.5 s, which is frames times frame length times time scale. The fourth
    // gives 50 * 0.02 * 0.5 = 0.5 s, hence 25 steps of 0.02 s. The last gives 30 / 60 = 0.5 s; its
    // frames are shorter than a step, so some of them run none.
    for (const Case& c : cases) {
        SCOPED_TRACE("fixed " + std::to_string(c.Fixed) + " frame " + std::to_string(c.Frame) + " scale " +
                     std::to_string(c.TimeScale));
        ResetEngine();
        WriteDrop();
        LoadWith("drop", c.Frame, c.Fixed);
        E().GetTime().TimeScale = c.TimeScale;
        Step(c.Frames);
        EXPECT_EQ(World().StepCount(), c.Steps);
        EXPECT_NEAR(World().SimulatedTime(), t, 1e-4);
        // Semi-implicit Euler falls a little further than the exact parabola: by g dt t / 2.
        float y = Obj("Ball")->GetTransform().Position().y;
        // For steps of 0.02 s the extra is 0.5 * 9.81 * 0.02 * 0.5 = 0.049 m, and half of that for
        // 0.01 s. The tolerance of 2 mm is small enough to tell the two apart.
        EXPECT_NEAR(y, exact - 0.5f * 9.81f * c.Fixed * t, 2e-3f);
        // The speed, unlike the position, does not depend on the step length: 9.81 * 0.5 = 4.905
        // m/s.
        EXPECT_NEAR(Get<RigidBody>("Ball")->Velocity.y, -9.81f * t, 1e-3f);
    }
}

TEST_F(Motion, AFrameRunsAtMostTheStepCapAndDropsTheRest) {
    WriteDrop();
    LoadWith("drop", 0.1, 0.01f); // ten steps due each frame
    // The cap comes from the engine's definition, so the test follows that setting as long as it
    // stays below the ten steps due.
    int cap = E().Def().MaxPhysicsStepsPerFrame;
    Step();
    EXPECT_EQ(World().StepCount(), cap);
    Step();
    EXPECT_EQ(World().StepCount(), 2 * cap) << "the dropped time does not pile up";
}

TEST_F(Motion, AnExplosionPushesAwayFromItsCentreWeakerWithDistanceAndNotBeyondItsRadius) {
    WritePieces({{1, 0, 0}, {0, -2, 0}, {0, 0, 3}, {5, 0, 0}, {-2, 0, 0}});
    LoadWith("pieces");
    const float force = 10, radius = 4;
    // The pieces are 1, 2, 3, 5 and 2 m from the centre, so only P3 lies outside the radius of 4.
    for (int i = 0; i < 5; ++i)
        Get<RigidBody>("P" + std::to_string(i))->AddExplosionForce(force, Vec3(0.0f), radius, 0.0f);
    auto v = [this](int i) { return Get<RigidBody>("P" + std::to_string(i))->Velocity; };
    // Linear fall-off: 10 * (1 - d / 4) N s on 1 kg.
    EXPECT_NEAR(glm::length(v(0)), 7.5f, 1e-3f);
    EXPECT_NEAR(glm::length(v(1)), 5.0f, 1e-3f);
    EXPECT_NEAR(glm::length(v(2)), 2.5f, 1e-3f);
    EXPECT_EQ(v(3), Vec3(0.0f)) << "beyond the radius";
    // A dot product of unit vectors above 0.999 allows less than 3 degrees off the line from the
    // centre.
    EXPECT_GT(glm::dot(glm::normalize(v(0)), Vec3(1, 0, 0)), 0.999f);
    EXPECT_GT(glm::dot(glm::normalize(v(1)), Vec3(0, -1, 0)), 0.999f);
    EXPECT_GT(glm::dot(glm::normalize(v(4)), Vec3(-1, 0, 0)), 0.999f);
    Vec3 before = Obj("P0")->GetTransform().Position();
    Step(10);
    // Ten steps at 7.5 m/s carry the piece 1.5 m, to x = 2.5, still clear of P3 at x = 5.
    EXPECT_NEAR(Obj("P0")->GetTransform().Position().x - before.x, 7.5f * 0.2f, 1e-3f);
    EXPECT_EQ(Obj("P3")->GetTransform().Position(), Vec3(5, 0, 0));
}

TEST_F(Motion, TheUpwardModifierLiftsWhatTheExplosionPushes) {
    WritePieces({{2, 0, 0}});
    LoadWith("pieces");
    Get<RigidBody>("P0")->AddExplosionForce(10, Vec3(0.0f), 4, 1.0f);
    Vec3 v = Get<RigidBody>("P0")->Velocity;
    EXPECT_GT(v.y, 0.0f);
    EXPECT_GT(v.x, 0.0f);
    // The modifier of 1 lowers the origin of the push by 1 m, so it runs along (2, 1, 0) and rises
    // 1 for every 2 across.
    EXPECT_NEAR(v.y / v.x, 0.5f, 1e-3f) << "pushed along the line from (0, -1, 0)";
    // 10 * (1 - 2 / 4) = 5; measured from the lowered point, 2.24 m away, it would be only 4.4.
    EXPECT_NEAR(glm::length(v), 5.0f, 1e-3f) << "the fall-off still measures from the centre";
}

TEST_F(Motion, ATorqueImpulseSpinsUpToTheMaximumAngularSpeed) {
    struct Case {
        const char* Name;
        float Impulse;  // about z (N m s); a 0.1 m sphere of 1 kg has I = 0.004 kg m^2
        float Cap;      // SetMaxAngularVelocity, 0 for the default 7 rad/s
        float Expected; // rad/s after a step
    } cases[] = {
        {"below the default cap", 0.02f, 0, 5.0f},
        {"capped at 7 rad/s", 0.4f, 0, 7.0f},
        {"a raised cap", 0.4f, 1000, 100.0f},
    };
    // Speed is impulse over inertia: 0.02 / 0.004 = 5 rad/s and 0.4 / 0.004 = 100 rad/s. The
    // default cap cuts the latter to 7, and the raised cap of 1000 lets it through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetEngine();
        WritePieces({{0, 0, 0}});
        LoadWith("pieces");
        RigidBody* body = Get<RigidBody>("P0");
        if (c.Cap > 0) body->SetMaxAngularVelocity(c.Cap);
        body->AddTorqueImpulse({0, 0, c.Impulse});
        Step();
        // Angular damping of 0.05 takes a tenth of a percent per step.
        EXPECT_NEAR(body->AngularVelocity.z, c.Expected, c.Expected * 2e-3f);
        EXPECT_NEAR(body->AngularVelocity.x, 0.0f, 1e-4f);
        Step(9);
        // (Bullet turns a body at most a quarter turn per step, so only slower spins are checked.)
        if (c.Expected * 0.02f < 0.7f) {
            // Ten steps make 0.2 s, so the turns are 1 and 1.4 rad, both under half a turn, where
            // the angle is unambiguous. At 100 rad/s a single step would be 2 rad, so that case is
            // left out.
            float turned = glm::angle(Obj("P0")->GetTransform().Rotation());
            EXPECT_NEAR(turned, c.Expected * 0.2f, 0.05f) << "the object turns with the body";
        }
    }
}

TEST_F(Motion, RemovingABodyLeavesItsObjectWhereItIsAndItsColliderStatic) {
    WriteDrop();
    WriteAsset("scenes/probe.json", R"({"objects": [
        {"name": "Probe", "position": [0, 20, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
            {"type": "SphereCollider", "Radius": 0.2, "IsTrigger": true}, {"type": "ContactProbe"}]}]})");
    LoadWith("drop");
    Load("probe");
    Step(20);
    E().Destroy(Get<RigidBody>("Ball"));
    Step();
    // Read after the frame that carries out the deferred Destroy, since the body may still move
    // the ball during it.
    Vec3 at = Obj("Ball")->GetTransform().Position();
    EXPECT_LT(at.y, 10.0f);
    Step(20);
    // The comparison is exact: with the body gone, nothing may move the object, not even by
    // rounding.
    EXPECT_EQ(Obj("Ball")->GetTransform().Position(), at);
    // Still a collider, now a static one: a trigger with a body meets it there.
    Obj("Probe")->GetTransform().SetPosition(at);
    Step();
    EXPECT_EQ(Kinds("Probe"), (std::vector<std::string>{"enter"}));
    EXPECT_EQ(Get<SphereCollider>("Ball")->AttachedRigidBody(), nullptr);
}

TEST_F(Motion, MovingADynamicBodysObjectTeleportsItAndKeepsItsVelocity) {
    WriteDrop();
    LoadWith("drop");
    Step(10);
    Vec3 v = Get<RigidBody>("Ball")->Velocity;
    Obj("Ball")->GetTransform().SetPosition({5, 50, 0});
    Step();
    Vec3 p = Obj("Ball")->GetTransform().Position();
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    // The kept speed gains one step of gravity and then moves the body from its new place. After
    // 10 steps v.y is -1.962, so y = 50 - 2.158 * 0.02 = 49.957.
    EXPECT_NEAR(p.y, 50.0f + (v.y - 9.81f * 0.02f) * 0.02f, 1e-3f);
    // And a velocity written by code is the body's from the next step.
    Get<RigidBody>("Ball")->Velocity = {1, 0, 0};
    Get<RigidBody>("Ball")->UseGravity = false;
    Step();
    EXPECT_NEAR(Get<RigidBody>("Ball")->Velocity.x, 1.0f, 1e-5f);
    EXPECT_NEAR(Get<RigidBody>("Ball")->Velocity.y, 0.0f, 1e-5f);
}

TEST_F(Motion, ADynamicBodyUnderAMovingParentKeepsItsOwnPath) {
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Holder", "children": [{"name": "Piece", "position": [1, 0, 0],
            "components": [{"type": "RigidBody", "UseGravity": false}, {"type": "BoxCollider", "Size": 0.2}]}]}]})");
    LoadWith("s");
    Step();
    Obj("Holder")->GetTransform().SetPosition({0, 5, 0});
    Step(3);
    // The holder went up 5 m, yet the piece's world position holds: a dynamic body takes its pose
    // from the simulation and not from the hierarchy.
    EXPECT_NEAR(glm::length(Obj("Piece")->GetTransform().Position() - Vec3(1, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(Motion, KinematicBodiesIgnoreImpulsesAndBodiesOutsideTheWorldSayWhy) {
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "K", "components": [{"type": "RigidBody", "IsKinematic": true}, {"type": "BoxCollider"}]},
        {"name": "Off", "active": false, "components": [{"type": "RigidBody"}]}]})");
    LoadWith("s");
    Get<RigidBody>("K")->AddTorqueImpulse({0, 0, 5});
    // The centre is 1 m away and the radius is 3 m, so a dynamic body would be pushed here.
    Get<RigidBody>("K")->AddExplosionForce(5, Vec3(1, 0, 0), 3, 0);
    Step();
    EXPECT_EQ(Obj("K")->GetTransform().Position(), Vec3(0.0f));
    EXPECT_EQ(Problems(), 0);
    RigidBody* off = E().GetSceneByName("s")->Root(1)->GetComponent<RigidBody>();
    off->AddTorqueImpulse({0, 0, 1});
    // A call on a body of an inactive object is reported, while the calls on the kinematic one
    // were ignored without a word.
    EXPECT_EQ(Problems(), 1);
}

TEST_F(Motion, CopiesOfATemplateEachGetTheirOwnBodyAndLeaveWithTheirObjects) {
    WriteAsset("resources/Pieces/piece.json", R"({"template": {"name": "Piece",
        "components": [{"type": "RigidBody", "Mass": 2, "UseGravity": false}, {"type": "BoxCollider", "Size": [0.2, 0.4, 0.2]}]}})");
    WriteAsset("scenes/s.json", R"({"objects": []})");
    LoadWith("s");
    auto tmpl = E().GetAssets().Load<Template>("resources/Pieces/piece.json");
    ASSERT_TRUE(tmpl.Ok());
    GameObject* a = E().Instantiate(*tmpl.Value()->Root);
    GameObject* b = E().Instantiate(*tmpl.Value()->Root);
    // Both copies start in the same place; moving one 5 m away keeps them from pushing each other,
    // which would spoil the exact check of b's velocity.
    b->GetTransform().SetPosition({5, 0, 0});
    // Counted before any step: the colliders are in the world as soon as Instantiate returns.
    EXPECT_EQ(World().ColliderCount(), 2u);
    EXPECT_EQ(float(b->GetComponent<RigidBody>()->Mass), 2.0f);
    a->GetComponent<RigidBody>()->AddImpulse({2, 0, 0});
    Step();
    // 2 N s on 2 kg give 1 m/s. The other copy must stay at rest, which shows that the two do not
    // share a body.
    EXPECT_NEAR(a->GetComponent<RigidBody>()->Velocity.x, 1.0f, 1e-5f);
    EXPECT_EQ(b->GetComponent<RigidBody>()->Velocity, Vec3(0.0f));
    E().Destroy(a);
    // Destroy is deferred, so a frame has to pass before the count drops.
    Step();
    EXPECT_EQ(World().ColliderCount(), 1u);
}

} // namespace
} // namespace bw::testing
