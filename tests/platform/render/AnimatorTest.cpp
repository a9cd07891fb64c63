// Headless: the camera rig's animator blends between its poses on triggers,
// on scaled game time, frame by frame at the fixed test step.
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// Each test gets a freshly loaded rig with the camera on a child object. The raw pointers are
// borrowed from that scene and hold only as long as its objects live.
class AnimatorTest : public EngineFixture {
protected:
    void RegisterTypes() override {
        RegisterTweenTypes();
        RegisterRenderTypes();
    }
    void SetUp() override {
        EngineFixture::SetUp();
        // The rig starts at (9, 9, 9) and the camera at 75 degrees, values no state uses, so a
        // matching pose must come from the animator. "playcam" names no From state, "endcam" does,
        // and "end" leaves out the field of view on purpose.
        WriteAsset("scenes/s.json", R"({ "objects": [ { "name": "CamMan", "position": [9, 9, 9], "components": [
            { "type": "Animator", "Default": "menu",
              "States": [ { "Name": "menu", "Position": [0, 1, -8], "Rotation": [10, 0, 0], "FieldOfView": 60 },
                          { "Name": "play", "Position": [0, 2, -6], "Rotation": [20, 0, 0], "FieldOfView": 40 },
                          { "Name": "end", "Position": [0, 4, -10], "Rotation": [0, 90, 0] } ],
              "Transitions": [ { "Trigger": "playcam", "To": "play", "Duration": 0.6 },
                               { "Trigger": "endcam", "To": "end", "From": "play", "Duration": 0.5 } ] } ],
            "children": [ { "name": "cmPlayCam", "components": [ { "type": "Camera", "FieldOfView": 75 } ] } ] } ] })");
        InstallRender(E());
        Load("s");
        _rig = E().Find("CamMan");
        _anim = _rig->GetComponent<Animator>();
        _cam = E().Find("cmPlayCam")->GetComponent<Camera>();
    }
    Vec3 Pos() { return _rig->GetTransform().LocalPosition(); }
    GameObject* _rig = nullptr;
    Animator* _anim = nullptr;
    Camera* _cam = nullptr;
};

// The tolerance applies to each axis on its own, not to the distance between the points.
void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(AnimatorTest, DefaultStateIsPosedOnCreation) {
    ExpectNear(Pos(), {0, 1, -8});
    ExpectNear(_rig->GetTransform().LocalEulerAngles(), {10, 0, 0}, 1e-3f);
    EXPECT_FLOAT_EQ(_cam->FieldOfView, 60);
    EXPECT_EQ(_anim->CurrentState(), "menu");
}

TEST_F(AnimatorTest, TriggerBlendsToTheTargetPoseWithSmoothstep) {
    _anim->SetTrigger("playcam");
    EXPECT_TRUE(_anim->IsInTransition());
    Step(9); // 0.15 s of 0.6: a quarter of the way in time, smoothstep 0.15625
    ExpectNear(Pos(), glm::mix(Vec3(0, 1, -8), Vec3(0, 2, -6), 0.15625f));
    EXPECT_NEAR(_cam->FieldOfView, 60.0f - 20.0f * 0.15625f, 1e-3f);
    // With the 9 frames before, this makes 36 frames at 1/60 s, the whole duration.
    Step(27); // 0.6 s
    ExpectNear(Pos(), {0, 2, -6});
    ExpectNear(_rig->GetTransform().LocalEulerAngles(), {20, 0, 0}, 1e-3f);
    EXPECT_FLOAT_EQ(_cam->FieldOfView, 40);
    EXPECT_FALSE(_anim->IsInTransition());
    EXPECT_EQ(_anim->CurrentState(), "play");
}

TEST_F(AnimatorTest, ReducedMotionCutsToThePoseAtOnce) {
    E().GetAccessibility().ReducedMotion = true;
    _anim->SetTrigger("playcam");
    // No frame runs between the trigger and these checks, so SetTrigger itself has to apply the
    // pose.
    ExpectNear(Pos(), {0, 2, -6});
    EXPECT_FLOAT_EQ(_cam->FieldOfView, 40);
    EXPECT_FALSE(_anim->IsInTransition());
    E().GetAccessibility().ReducedMotion = false;
}

TEST_F(AnimatorTest, BlendRunsOnScaledTime) {
    E().GetTime().TimeScale = 0.5f;
    _anim->SetTrigger("playcam");
    // Were the blend on unscaled time, these 36 frames would already have finished it.
    Step(36); // 0.3 s of game time: half way, smoothstep 0.5
    ExpectNear(Pos(), glm::mix(Vec3(0, 1, -8), Vec3(0, 2, -6), 0.5f));
    Step(36);
    ExpectNear(Pos(), {0, 2, -6});
}

TEST_F(AnimatorTest, TransitionsFromAStateApplyOnlyThere) {
    _anim->SetTrigger("endcam"); // only from "play"
    // 40 frames last longer than either transition, so a blend started by mistake would show in
    // the position.
    Step(40);
    ExpectNear(Pos(), {0, 1, -8});
    EXPECT_TRUE(Log::CapturedContains("animator CamMan: no transition for trigger \"endcam\" from state \"menu\""));

    _anim->SetTrigger("playcam");
    Step(18); // half way into the move, a new trigger starts from where the rig is
    Vec3 mid = Pos();
    // "endcam" is accepted although the move to "play" is only half done: a From state matches as
    // soon as the rig is heading for it.
    _anim->SetTrigger("endcam");
    Step(1);
    // The rig is near (0, 1.5, -7), about 3.9 from the "end" pose, and one frame of the 0.5 s
    // blend covers roughly 0.013 of that. Snapping to the "play" pose first would be a jump of
    // about 1.1.
    EXPECT_LT(glm::distance(Pos(), mid), 0.05f) << "no jump when a blend is interrupted";
    Step(40);
    ExpectNear(Pos(), {0, 4, -10});
    // The first blend was stopped half way from 60 to 40, so the camera stays at 50.
    EXPECT_FLOAT_EQ(_cam->FieldOfView, glm::mix(60.0f, 40.0f, 0.5f)) << "a state without a field of view keeps it";
}

TEST_F(AnimatorTest, BadReferencesAreReportedWhenCreated) {
    WriteAsset("scenes/bad.json", R"({ "objects": [ { "name": "Rig", "components": [ { "type": "Animator",
        "Default": "nowhere", "States": [ { "Name": "a" } ],
        "Transitions": [ { "Trigger": "go", "To": "b" } ] } ] } ] })");
    Load("bad");
    EXPECT_TRUE(Log::CapturedContains("animator Rig: default state \"nowhere\" is not one of its states"));
    EXPECT_TRUE(Log::CapturedContains("animator Rig: transition \"go\" leads to unknown state \"b\""));
    // The rig is looked up by name because _rig was set from scene "s". The trigger's target does
    // not exist, so firing it must leave the rig where it was.
    E().Find("Rig")->GetComponent<Animator>()->SetTrigger("go");
    Step();
    ExpectNear(E().Find("Rig")->GetTransform().LocalPosition(), {0, 0, 0});
}

} // namespace
} // namespace bw::testing
