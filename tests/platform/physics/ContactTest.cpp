// Contacts through the real frame loop: trigger enter and stay, collision enter,
// the body rule, the layer matrix, removal inside callbacks, and colliders that
// ride on a turning object.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace bw::testing {
namespace {

// Plays small scenes through the engine and checks the contact events that ContactProbe components
// log. A test writes its scene as JSON, loads it with LoadWith, moves objects through their
// transforms and calls Step, then compares the log by receiver, by kind and sometimes by step
// number. The fixture supplies a layer matrix and a crossing of a box by a mover; tests that need
// a hierarchy or a falling body write their own scene. Assets have to be written before the load
// that reads them, and tests that loop over cases reset the engine and empty the log first.
class Contacts_ : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        // Layer B is in no pair, so it touches nothing, not even itself. The two layer tests
        // depend on this.
        WriteAsset("physics.json", R"({"layers": ["Default", "A", "B"],
            "collisions": [["Default", "Default"], ["A", "A"], ["Default", "A"]]})");
    }

    // A 1 m static box at the origin and a 0.5 m trigger that a test moves along x.
    void WriteCrossing(const std::string& moverComponents, const std::string& boxComponents,
                       const std::string& moverLayer = "Default", const std::string& boxLayer = "Default") {
        // The component arguments are pasted unchanged between the brackets, so they must be
        // comma-separated JSON objects without brackets of their own. Box comes first, which makes
        // it root 0 of the scene.
        WriteAsset("scenes/s.json", R"({"objects": [
            {"name": "Box", "layer": ")" +
                                        boxLayer + R"(", "components": [)" + boxComponents + R"(]},
            {"name": "Mover", "layer": ")" +
                                        moverLayer + R"(", "position": [-3, 0, 0], "components": [)" + moverComponents +
                                        R"(]}]})");
    }
    // Moves the mover to x = -3 + 0.3 k before frame k (one physics step per frame);
    // it overlaps the box for k = 8..12.
    void Cross(int frames = 21) {
        // The position is computed from k and not added up, so rounding errors do not gather. The
        // half sizes are 0.5 and 0.25, so the two overlap while |x| < 0.75: k = 7 gives -0.9
        // (apart), k = 8 gives -0.6 (touching) and k = 13 gives 0.9 (apart again).
        for (int k = 1; k <= frames; ++k) {
            if (GameObject* m = E().Find("Mover")) m->GetTransform().SetPosition({-3.0f + 0.3f * float(k), 0, 0});
            Step();
        }
    }
};

const char* BoxWithProbe = R"({"type": "BoxCollider", "Size": [1, 1, 1]}, {"type": "ContactProbe"})";
// In a crossing with BoxWithProbe this is the pair's only body, so the contact reports only while
// it is attached.
const char* KinematicTriggerWithProbe = R"({"type": "RigidBody", "IsKinematic": true},
    {"type": "BoxCollider", "Size": [0.5, 0.5, 0.5], "IsTrigger": true}, {"type": "ContactProbe"})";

TEST_F(Contacts_, TriggerEntersOnceStaysEveryStepAndFallsSilentWhenItLeaves) {
    WriteCrossing(KinematicTriggerWithProbe, BoxWithProbe);
    LoadWith("s");
    Cross();
    // Five overlapping steps give one enter and four stays. Leaving adds no entry of its own, only
    // silence.
    std::vector<std::string> expected{"enter", "stay", "stay", "stay", "stay"};
    EXPECT_EQ(Kinds("Mover"), expected);
    EXPECT_EQ(Kinds("Box"), expected) << "both sides hear the contact";
    // One report per step, in the steps of the overlap (x = -0.6 ... 0.6).
    std::vector<int64_t> steps;
    for (const ContactLog& c : Contacts())
        if (c.Receiver == "Mover") steps.push_back(c.Step);
    // One physics step runs per frame, so the step numbers equal k in Cross.
    EXPECT_EQ(steps, (std::vector<int64_t>{8, 9, 10, 11, 12}));
    for (const ContactLog& c : Contacts()) {
        EXPECT_EQ(c.Other, c.Receiver == "Mover" ? "Box" : "Mover");
        EXPECT_EQ(c.OtherHasBody, c.Receiver == "Box") << "only the mover carries a body";
    }
    EXPECT_EQ(Problems(), 0);
}

// A body alone is not enough: the third case has one, yet it stays silent because neither side is
// a trigger and the body is kinematic. Compare the crossing above, where a kinematic body reports
// as a trigger, and the ground test below, where a dynamic solid reports a collision.
TEST_F(Contacts_, PairsWithoutABodyNeverReport) {
    struct Case {
        const char* Name;
        const char* Mover;
        const char* Box;
    } cases[] = {
        {"two body-less triggers",
         R"({"type": "BoxCollider", "Size": 0.5, "IsTrigger": true}, {"type": "ContactProbe"})",
         R"({"type": "BoxCollider", "Size": 1, "IsTrigger": true}, {"type": "ContactProbe"})"},
        {"body-less trigger, body-less solid",
         R"({"type": "BoxCollider", "Size": 0.5, "IsTrigger": true}, {"type": "ContactProbe"})", BoxWithProbe},
        {"kinematic solid, static solid",
         R"({"type": "RigidBody", "IsKinematic": true}, {"type": "BoxCollider", "Size": 0.5}, {"type": "ContactProbe"})",
         BoxWithProbe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one fixture, so engine and log must both start afresh, or contacts of an
        // earlier case would count here.
        ResetEngine();
        Contacts().clear();
        WriteCrossing(c.Mover, c.Box);
        LoadWith("s");
        Cross();
        EXPECT_TRUE(Contacts().empty());
    }
}

TEST_F(Contacts_, OnlyLayerPairsOfTheMatrixTouch) {
    struct Case {
        const char* Mover;
        const char* Box;
        bool Touch;
    } cases[] = {
        {"A", "A", true},  {"Default", "A", true}, {"A", "Default", true},
        {"B", "B", false}, {"A", "B", false},      {"B", "Default", false},
    };
    // Default with A is tried in both orders although the matrix lists it once, since a pair has
    // no direction. B with B fails because a layer touches itself only if the matrix says so.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Mover) + " vs " + c.Box);
        ResetEngine();
        Contacts().clear();
        WriteCrossing(KinematicTriggerWithProbe, BoxWithProbe, c.Mover, c.Box);
        LoadWith("s");
        Cross();
        EXPECT_EQ(Count("Mover"), c.Touch ? 5 : 0);
    }
}

TEST_F(Contacts_, ALayerChangedAtRunTimeAppliesFromTheNextStep) {
    WriteCrossing(KinematicTriggerWithProbe, BoxWithProbe, "B", "Default");
    LoadWith("s");
    // Frames 8 and 9 already overlap, but B with Default is not a listed pair, so the log stays
    // empty.
    Cross(9);
    EXPECT_EQ(Count("Mover"), 0);
    // Only the layer changes while the objects already overlap. The next step opens the contact as
    // an enter, not a stay, because the earlier overlap never counted as one.
    Obj("Mover")->Layer = E().LayerIndex("Default");
    for (int k = 10; k <= 12; ++k) {
        Obj("Mover")->GetTransform().SetPosition({-3.0f + 0.3f * float(k), 0, 0});
        Step();
    }
    EXPECT_EQ(Kinds("Mover"), (std::vector<std::string>{"enter", "stay", "stay"}));
}

TEST_F(Contacts_, ABodyRemovedInsideTheCallbackReportsNoMore) {
    // Two physics steps per frame: a body destroyed with the usual deferred
    // Destroy is still attached for the second step of the frame.
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
        ResetEngine();
        Contacts().clear();
        WriteCrossing(KinematicTriggerWithProbe, BoxWithProbe);
        LoadWith("s", 0.04, 0.02f);
        // The flag is captured by value because the action is kept in the probe and runs later,
        // from inside Step.
        Obj("Mover")->GetComponent<ContactProbe>()->Action = [this, immediate](const std::string&, const Contact&) {
            RigidBody* body = Obj("Mover")->GetComponent<RigidBody>();
            if (!body) return;
            if (immediate) E().DestroyImmediate(body);
            else E().Destroy(body);
        };
        Obj("Mover")->GetTransform().SetPosition({0, 0, 0});
        // Three frames are six physics steps, and the mover sits in the middle of the box
        // throughout, so a body that went on reporting would add up to five stays after the enter.
        Step(3);
        EXPECT_EQ(Kinds("Mover"), (std::vector<std::string>{"enter"}));
        // The box heard that first step (before the mover), then nothing: the pair lost its only body.
        EXPECT_EQ(Kinds("Box"), (std::vector<std::string>{"enter"}));
        EXPECT_EQ(Obj("Mover")->GetTransform().Position(), Vec3(0.0f)) << "the object stays where it was";
    }
}

TEST_F(Contacts_, DestroyingEitherSideInsideACallbackIsSafe) {
    struct Case {
        const char* Name;
        bool Immediate;
        bool Other; // destroy the other object rather than the receiver
    } cases[] = {{"own object at once", true, false},
                 {"other object at once", true, true},
                 {"own object deferred", false, false},
                 {"other object deferred", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetEngine();
        Contacts().clear();
        WriteCrossing(KinematicTriggerWithProbe, BoxWithProbe);
        LoadWith("s");
        Obj("Mover")->GetComponent<ContactProbe>()->Action = [this, c](const std::string&, const Contact& contact) {
            GameObject* target = c.Other ? contact.Object.Get() : E().Find("Mover");
            // The null check covers both ways of finding the target.
            if (!target) return;
            if (c.Immediate) E().DestroyImmediate(target);
            else E().Destroy(target);
        };
        Obj("Mover")->GetTransform().SetPosition({0, 0, 0});
        Step(3);
        // The mover hears the first enter in all four cases and nothing after it, as either it or
        // its partner is then gone.
        EXPECT_EQ(Count("Mover"), 1);
        EXPECT_LE(Count("Box"), 1);
        // There are two objects with one collider each and one is destroyed, so exactly one
        // collider must be left, whether the removal was immediate or deferred.
        EXPECT_EQ(World().ColliderCount(), 1u);
        EXPECT_EQ(Problems(), 0);
    }
}

TEST_F(Contacts_, AnInactiveObjectHasNoPresence) {
    WriteCrossing(KinematicTriggerWithProbe, BoxWithProbe);
    LoadWith("s");
    Obj("Box")->SetActive(false);
    Cross(10);
    EXPECT_EQ(Count("Mover"), 0);
    E().GetSceneByName("s")->Root(0)->SetActive(true);
    Obj("Mover")->GetTransform().SetPosition({0.3f, 0, 0});
    Step();
    // The mover already stood at x = 0, inside the box's place, before the box was activated, yet
    // the first report is an enter and not a stay.
    EXPECT_EQ(Kinds("Mover"), (std::vector<std::string>{"enter"}));
}

TEST_F(Contacts_, ADynamicBodyLandingOnTheGroundCollidesOnceAndComesToRest) {
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "Size": [10, 1, 10]}, {"type": "ContactProbe"}]},
        {"name": "Ball", "position": [0, 1, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "Radius": 0.25},
                                                               {"type": "ContactProbe"}]}]})");
    LoadWith("s");
    // 150 steps of 0.02 s are 3 s, while the fall of 0.75 m takes about 0.4 s, which leaves time
    // to settle.
    Step(150);
    // The ball lies on the ground for the rest of the run, but a solid contact is logged once,
    // with no stays.
    EXPECT_EQ(Kinds("Ball"), (std::vector<std::string>{"collision"}));
    EXPECT_EQ(Kinds("Ground"), (std::vector<std::string>{"collision"}));
    // The ground's top is at -0.5 + 0.5 = 0, so the ball's centre rests one radius above it.
    EXPECT_NEAR(Obj("Ball")->GetTransform().Position().y, 0.25f, 0.01f);
    EXPECT_NEAR(glm::length(Get<RigidBody>("Ball")->Velocity), 0.0f, 0.05f);
}

TEST_F(Contacts_, AKinematicBodyOnATurningObjectFollowsItAndTouchesWhereItNowIs) {
    // The knife rides 2 m out on the wheel's +x; a quarter turn brings it up to the target.
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Wheel", "components": [{"type": "RigidBody", "IsKinematic": true}, {"type": "SphereCollider", "Radius": 0.5}],
         "children": [{"name": "Knife", "position": [2, 0, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
             {"type": "BoxCollider", "Size": [0.6, 0.2, 0.2], "IsTrigger": true}, {"type": "ContactProbe"}]},
                      {"name": "Stuck", "position": [0, -2, 0], "components": [{"type": "BoxCollider", "Size": 0.2}]}]},
        {"name": "Target", "position": [0, 2, 0], "components": [{"type": "BoxCollider", "Size": 0.4}, {"type": "ContactProbe"}]},
        {"name": "Flyer", "position": [-2, 0, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
             {"type": "SphereCollider", "Radius": 0.3, "IsTrigger": true}, {"type": "ContactProbe"}]}]})");
    LoadWith("s");
    Transform& wheel = Obj("Wheel")->GetTransform();
    // -1 stands for no touch yet, so a knife that never arrives fails the lower bound of 16 below.
    int firstTouch = -1;
    for (int frame = 1; frame <= 18; ++frame) { // 5 degrees a frame
        wheel.SetEulerAngles({0, 0, 5.0f * float(frame)});
        Step();
        if (firstTouch < 0 && Count("Knife") > 0) firstTouch = frame;
    }
    // The knife's box (0.3 m half length, turned) reaches the 0.2 m target box near 90 degrees.
    EXPECT_GE(firstTouch, 16);
    // At frame 15 (75 degrees) the knife's centre is still 0.52 m to the side of the target, and
    // the two boxes together reach only about 0.37 m along x. At frame 18 it is on the target, so
    // a later touch would mean that the collider lags behind its object.
    EXPECT_LE(firstTouch, 18);
    ASSERT_FALSE(Contacts().empty());
    EXPECT_EQ(Contacts().front().Other, "Target");
    EXPECT_EQ(Count("Target", "enter"), 1);
    // The body-less collider on the wheel has turned from (0, -2) to (2, 0): the flyer
    // waiting at (-2, 0) feels nothing, one waiting at (2, 0) would.
    EXPECT_EQ(Count("Flyer"), 0);
    // A wheel turning the wrong way would have brought Stuck to (-2, 0), where the flyer has
    // waited until now.
    Obj("Flyer")->GetTransform().SetPosition({2.0f, 0.0f, 0.0f});
    Step();
    EXPECT_GE(Count("Flyer", "enter"), 1);
    bool sawStuck = false;
    for (const ContactLog& c : Contacts()) sawStuck |= c.Receiver == "Flyer" && c.Other == "Stuck";
    EXPECT_TRUE(sawStuck);
    EXPECT_EQ(Problems(), 0);
}

TEST_F(Contacts_, TriggersRidingOneTurningObjectStillTouchEachOther) {
    // Both kinematic triggers move with the wheel as one piece; their layer touches itself.
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Wheel", "components": [{"type": "RigidBody", "IsKinematic": true}],
         "children": [
           {"name": "K1", "layer": "A", "position": [1, 0, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
               {"type": "BoxCollider", "Size": 0.4, "IsTrigger": true}, {"type": "ContactProbe"}]},
           {"name": "K2", "layer": "A", "position": [3, 0, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
               {"type": "BoxCollider", "Size": 0.4, "IsTrigger": true}, {"type": "ContactProbe"}]}]}]})");
    LoadWith("s");
    Transform& wheel = Obj("Wheel")->GetTransform();
    for (int frame = 1; frame <= 3; ++frame) {
        wheel.SetEulerAngles({0, 0, 10.0f * float(frame)});
        Step();
    }
    EXPECT_EQ(Count("K1"), 0);
    // Centres 2 m apart become 0.3 m apart, less than the 0.4 m box width, so the triggers
    // overlap. The position is local to the wheel, which by now stands at 30 degrees.
    Obj("K2")->GetTransform().SetLocalPosition({1.3f, 0, 0});
    for (int frame = 4; frame <= 6; ++frame) {
        wheel.SetEulerAngles({0, 0, 10.0f * float(frame)});
        Step();
    }
    EXPECT_EQ(Kinds("K1"), (std::vector<std::string>{"enter", "stay", "stay"}));
    EXPECT_EQ(Kinds("K2"), (std::vector<std::string>{"enter", "stay", "stay"}));
    Obj("K2")->GetTransform().SetLocalPosition({3, 0, 0});
    Step(2);
    EXPECT_EQ(Count("K1"), 3);
}

TEST_F(Contacts_, AColliderMovedIntoATurningHierarchyTravelsWithIt) {
    // A knife that arrives is re-parented under the wheel and must turn with it.
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Wheel", "components": [{"type": "RigidBody", "IsKinematic": true}]},
        {"name": "Knife", "position": [2, 0, 0], "components": [{"type": "BoxCollider", "Size": 0.2}]},
        {"name": "Probe", "position": [0, 2, 0], "components": [{"type": "RigidBody", "IsKinematic": true},
            {"type": "SphereCollider", "Radius": 0.2, "IsTrigger": true}, {"type": "ContactProbe"}]}]})");
    LoadWith("s");
    // This step lets the knife stand in the world as a static collider first, so the change of
    // parent meets a collider already in use.
    Step();
    // Passing true keeps the world position (2, 0, 0); the quarter turn then takes the knife to
    // (0, 2, 0), where the probe waits.
    Obj("Knife")->GetTransform().SetParent(&Obj("Wheel")->GetTransform(), true);
    Obj("Wheel")->GetTransform().SetEulerAngles({0, 0, 90});
    Step();
    EXPECT_EQ(Kinds("Probe"), (std::vector<std::string>{"enter"}));
    EXPECT_EQ(Get<BoxCollider>("Knife")->AttachedRigidBody(), Get<RigidBody>("Wheel"));
}

TEST_F(Contacts_, AColliderUnderAMovingParentWithoutABodyFollowsIt) {
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Holder", "position": [0, 0, 5]},
        {"name": "Knife", "position": [1, 0, 0], "components": [{"type": "BoxCollider", "Size": 0.2}]},
        {"name": "Probe", "position": [1, 0, 5], "components": [{"type": "RigidBody", "IsKinematic": true},
            {"type": "SphereCollider", "Radius": 0.2, "IsTrigger": true}, {"type": "ContactProbe"}]}]})");
    LoadWith("s");
    Step();
    Obj("Knife")->GetTransform().SetParent(&Obj("Holder")->GetTransform(), false); // now at (1, 0, 5)
    Step();
    EXPECT_EQ(Kinds("Probe"), (std::vector<std::string>{"enter"}));
    // Only the holder moves, and the knife must be carried to (1, 3, 5) although no body stands
    // above it in the hierarchy.
    Obj("Holder")->GetTransform().SetPosition({0, 3, 5});
    Step(2);
    EXPECT_EQ(Kinds("Probe"), (std::vector<std::string>{"enter"})) << "the knife went up with its holder";
    Obj("Probe")->GetTransform().SetPosition({1, 3, 5});
    Step();
    // The second enter shows that the first contact had ended: one still open would have gone on
    // as a stay.
    EXPECT_EQ(Kinds("Probe"), (std::vector<std::string>{"enter", "enter"}));
}

} // namespace
} // namespace bw::testing
