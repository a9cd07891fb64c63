// Object lifetime through the real frame loop: callback order, finding,
// destruction timing, scene loads and unloads, template copies.
#include <gtest/gtest.h>

#include "Probe.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// Drives objects through real frames and checks the order in which their callbacks ran. SetUp puts
// two scenes and two templates in the asset folder; a test loads what it needs, advances with Step
// and compares Journal(), the shared list the probes write to. The journal keeps growing, so tests
// clear it before the part they measure. Changes that are deferred or queued show only after a
// Step, immediate ones without it. The Euler test at the end uses no engine.
class Lifecycle : public ProbeFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Hidden is the second root, so tests reach it as Root(1), and its "h" entries must stay
        // out of the journal until it is shown.
        WriteAsset("scenes/a.json", R"({"objects": [
            {"name": "A", "components": [{"type": "Probe", "Label": "a"}],
             "children": [{"name": "A1", "components": [{"type": "Probe", "Label": "a1"}]}]},
            {"name": "Hidden", "active": false, "components": [{"type": "Probe", "Label": "h"}]}]})");
        WriteAsset("scenes/b.json",
                   R"({"objects": [{"name": "B", "tag": "T", "components": [{"type": "Probe", "Label": "b"}]}]})");
        // The "#root" and "#tip" references name ids inside this same template, which is what lets
        // the copy test see whether they were redirected to the copy.
        WriteAsset("resources/Things/knife.json", R"({"template": {"name": "Knife", "id": "root", "tag": "Knife",
            "components": [{"type": "Linker", "Other": "#tip", "OtherProbe": "#tip", "Many": ["#root", "#tip"],
                            "OnFire": [{"target": "#tip", "component": "Probe", "method": "PokeInt", "arg": 7}]}],
            "children": [{"name": "Tip", "id": "tip", "components": [{"type": "Probe", "Label": "tip"}]}]}})");
        WriteAsset("resources/Things/off.json", R"({"template": {"name": "Off", "active": false,
            "components": [{"type": "Probe", "Label": "off"}]}})");
    }
};

TEST_F(Lifecycle, CallbacksRunCreateThenStartThenUpdateAndDestroyOnce) {
    Load("a");
    // Loading alone runs the creates, parent before child; the starts wait for the first Step.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.create", "a1.create"}));
    Journal().clear();
    Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.start", "a1.start", "a.update", "a1.update"}));
    Journal().clear();
    GameObject* a = E().Find("A");
    E().Destroy(a);
    EXPECT_TRUE(E().Find("A1")) << "deferred destruction waits for step 8";
    Step();
    // Updates still ran this frame, then the subtree went, children first.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.update", "a1.update", "a1.destroy", "a.destroy"}));
    EXPECT_FALSE(E().Find("A1"));
}

TEST_F(Lifecycle, InactiveObjectsAreCreatedWhenFirstShownAndNeverFound) {
    Load("a");
    EXPECT_EQ(E().Find("Hidden"), nullptr);
    Journal().clear();
    Step();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "h.update"), 0);
    // Find sees active objects only; reach the hidden one through its scene.
    GameObject* hidden = E().GetSceneByName("a")->Root(1);
    // No Step follows before the journal is read: showing the object runs its create inside this
    // call.
    hidden->SetActive(true);
    EXPECT_EQ(Journal().back(), "h.create");
    EXPECT_EQ(E().Find("Hidden"), hidden);
    hidden->SetActive(false);
    // Only A is switched off; A1 drops out of Find through its parent.
    E().Find("A")->SetActive(false);
    EXPECT_EQ(E().Find("A1"), nullptr) << "a child of an inactive parent is not active";
}

TEST_F(Lifecycle, ImmediateDestructionEmptiesHandlesAtOnce) {
    Load("a");
    Ref<GameObject> a1 = E().Find("A1");
    Ref<Probe> probe = a1->GetComponent<Probe>();
    // Only A is named, yet the handles to its child and to the child's component must empty too,
    // with no Step in between.
    E().DestroyImmediate(E().Find("A"));
    EXPECT_TRUE(a1.Empty());
    EXPECT_TRUE(probe.Empty());
    // Using an emptied handle throws rather than reaching freed memory.
    EXPECT_THROW((void)probe->Label, MissingReference);
}

TEST_F(Lifecycle, DelayedDestructionOfAComponentCountsGameTime) {
    Load("a");
    Ref<Probe> p = E().Find("A")->GetComponent<Probe>();
    E().Destroy(p.Get(), 0.5f);
    // Set after the delay was given, so the wait is counted in scaled time as it passes, not fixed
    // as an end time in real seconds.
    E().GetTime().TimeScale = 0.5f;
    Step(58); // 58 frames at half speed: 0.483 s of game time
    EXPECT_FALSE(p.Empty());
    // 61 frames in all make 0.508 s of game time, just past 0.5. Checking at 58 and 61 rather than
    // at exactly 60 leaves room for rounding.
    Step(3);
    EXPECT_TRUE(p.Empty());
    EXPECT_TRUE(E().Find("A")) << "the object stays";
}

TEST_F(Lifecycle, AsyncLoadCompletesNextFrameAndSingleModeReplacesEverything) {
    Load("a");
    int completions = 0;
    auto op = E().LoadScene("b", LoadMode::Additive, [&](const AsyncOperation& o) {
        ++completions;
        EXPECT_TRUE(E().Find("B")) << "objects exist when the completion runs";
        EXPECT_TRUE(o.IsDone);
    });
    EXPECT_FALSE(op->IsDone);
    // The load is only queued so far, so the scene count must not move until Step.
    EXPECT_EQ(E().SceneCount(), 1);
    Step();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(E().SceneCount(), 2);
    EXPECT_EQ(E().FindAllWithTag("T").size(), 1u);

    Journal().clear();
    E().LoadScene("a", LoadMode::Single);
    Step();
    EXPECT_EQ(E().SceneCount(), 1);
    EXPECT_FALSE(E().Find("B"));
    EXPECT_TRUE(std::find(Journal().begin(), Journal().end(), "b.destroy") != Journal().end());
    // Being last also shows that no start or update of the new scene followed within the same
    // Step.
    EXPECT_EQ(Journal().back(), "a1.create") << "the fresh scene is created after the old ones went";

    // Unloading is queued like loading and is done after one frame; the engine may be left with no
    // scene at all.
    auto un = E().UnloadScene("a");
    Step();
    EXPECT_TRUE(un->IsDone);
    EXPECT_EQ(E().SceneCount(), 0);
}

TEST_F(Lifecycle, TemplateCopiesAreDeepAndRemapped) {
    Load("a");
    auto t = E().GetAssets().Load<Template>("resources/Things/knife.json");
    ASSERT_TRUE(t.Ok()) << t.GetError().Message;
    GameObject* copy = E().Instantiate(*t.Value()->Root);
    GameObject* tip = copy->Child(0);
    auto* link = copy->GetComponent<Linker>();
    // Must be the copy's own Tip. A plain copy of the reference would still point into the
    // template.
    EXPECT_EQ(link->Other.Get(), tip);
    EXPECT_EQ(link->OtherProbe.Get(), tip->GetComponent<Probe>());
    ASSERT_EQ(link->Many.size(), 2u);
    EXPECT_EQ(link->Many[0].Get(), copy);
    EXPECT_EQ(link->OnFire.Bindings[0].Target.Get(), tip);
    EXPECT_EQ(copy->Tag, "Knife");
    Journal().clear();
    // The binding's stored argument 7 reaches PokeInt on the copy's tip, giving the single entry
    // "tip.poke7".
    link->OnFire.Invoke();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"tip.poke7"}));
    // The template itself is untouched and outside every scene.
    EXPECT_EQ(t.Value()->Root->GetScene(), nullptr);
    // The template's root has the same tag, so a count of 1 means that only the copy is found.
    EXPECT_EQ(E().FindAllWithTag("Knife").size(), 1u);
}

TEST_F(Lifecycle, CopyOfAnInactiveTemplateIsInactiveUntilShown) {
    Load("a");
    auto t = E().GetAssets().Load<Template>("resources/Things/off.json");
    ASSERT_TRUE(t.Ok());
    Journal().clear();
    GameObject* copy = E().Instantiate(*t.Value()->Root);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_TRUE(Journal().empty()) << "no create before it is shown";
    copy->SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"off.create"}));
}

TEST_F(Lifecycle, ReparentingKeepsWorldOrLocalPlacement) {
    Load("a");
    GameObject* a = E().Find("A");
    GameObject* b = E().CreateObject("B");
    a->GetTransform().SetPosition({1, 2, 3});
    b->GetTransform().SetPosition({10, 0, 0});
    b->GetTransform().SetEulerAngles({0, 0, 90});
    // With true, A keeps its world position although its new parent is moved and turned, so its
    // local placement has to change to make up for that.
    a->GetTransform().SetParent(&b->GetTransform(), true);
    EXPECT_NEAR(glm::distance(a->GetTransform().Position(), Vec3(1, 2, 3)), 0.0f, 1e-5f);
    // With false the local placement is kept instead. Without a parent, A is a root of its scene
    // again.
    a->GetTransform().SetParent(nullptr, false);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(a->GetScene(), E().GetSceneByName("a"));
}

TEST_F(Lifecycle, CallbackFailuresAreLoggedNotFatal) {
    struct Thrower : Component {
        void OnUpdate() override {
            // Reading through an empty Ref throws MissingReference, so this fails in each update.
            Ref<GameObject> none;
            (void)none->Name;
        }
    };
    Load("a");
    E().Find("A")->AddComponent<Thrower>();
    Step(2);
    EXPECT_GE(Problems(), 1);
    EXPECT_FALSE(E().QuitRequested());
}

TEST(Euler, RoundTripsThroughQuaternions) {
    const Vec3 cases[] = {{0, 0, 0}, {0, 0, 90}, {10, 20, 30}, {0, 0, 359}, {45, 300, 10}};
    for (Vec3 c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{c.x, c.y, c.z}));
        Vec3 back = EulerFromQuat(QuatFromEuler(c));
        // One rotation can have several Euler triples, so the rotations are compared, not the
        // angles. A quaternion and its negative are also the same rotation, hence the absolute
        // value of the dot product.
        Quat a = QuatFromEuler(c), b = QuatFromEuler(back);
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f);
    }
    // Here the angle itself must come back as 90, not as an equivalent such as -270.
    EXPECT_NEAR(EulerFromQuat(QuatFromEuler({0, 0, 90})).z, 90.0f, 1e-3f);
}

} // namespace
} // namespace bw::testing
