// Tweens checked frame by frame at a fixed dt.
#include <gtest/gtest.h>

#include "Probe.h"
#include "platform/tween/TweenComponent.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// Plays tweens declared in a scene file and one built in code, then compares positions, scales and
// journal entries after known numbers of 1/60 s frames. In the scene, the completion events of
// Mover and Shake find a Probe by scene id and call its Poke, so a completion shows up in the
// journal as "m.poke" or "s.poke". Bob's tween starts by itself; the others wait for Play() or a
// restart by id. A test has to load the scene before it looks objects up. The last test evaluates
// the ease curves without an engine.
class Tweens : public ProbeFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        WriteAsset("scenes/t.json", R"({"objects": [
          {"name": "Mover", "id": "m", "components": [
            {"type": "Probe", "Label": "m"},
            {"type": "Tween", "Tweens": [{"Property": "PositionX", "To": [1, 0, 0, 0], "Duration": 0.5, "Ease": "Linear",
              "OnComplete": [{"target": "#m", "component": "Probe", "method": "Poke"}]}]}]},
          {"name": "Bob", "components": [{"type": "Tween", "Tweens": [{"Property": "PositionY", "To": [2, 0, 0, 0],
              "Duration": 0.25, "Ease": "Linear", "Loops": 4, "LoopType": "Yoyo", "AutoPlay": true}]}]},
          {"name": "Pop", "components": [{"type": "Tween", "Tweens": [{"Property": "Scale", "To": [2, 2, 2, 0],
              "Duration": 0.5, "Ease": "Linear", "Id": "pop"}]}]},
          {"name": "Shake", "id": "s", "components": [{"type": "Probe", "Label": "s"},
            {"type": "Tween", "Tweens": [{"Property": "PunchPosition", "To": [1, 1, 0, 0], "Duration": 0.5, "Vibrato": 5,
              "OnComplete": [{"target": "#s", "component": "Probe", "method": "Poke"}]}]}]}]})");
    }
    float X(const char* name) { return E().Find(name)->GetTransform().Position().x; }
    float Y(const char* name) { return E().Find(name)->GetTransform().Position().y; }
};

TEST_F(Tweens, CompletionFiresOnceAndTheValueEndsExactly) {
    Load("t");
    Step();
    E().Find("Mover")->GetComponent<TweenComponent>()->Play();
    // 15 frames are 0.25 s, half of the linear move from 0 to 1. The next 30 run past its end at
    // 0.5 s, so the value must stop at 1 and the event must not repeat.
    Step(15);
    EXPECT_NEAR(X("Mover"), 0.5f, 1e-4f);
    Step(30);
    EXPECT_FLOAT_EQ(X("Mover"), 1.0f);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "m.poke"), 1);
    E().Find("Mover")->GetComponent<TweenComponent>()->Play();
    Step(40);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "m.poke"), 1) << "a completed tween does not play again";
}

// Reduced motion holds a punch on its start value for its whole length; its
// completion still fires on time, since the game may wait for it.
TEST_F(Tweens, ReducedMotionHoldsPunchesStillButKeepsTheirTiming) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        // Each pass needs a newly loaded Shake, since a completed tween does not play again.
        Load("t", LoadMode::Single);
        E().GetAccessibility().ReducedMotion = reduced;
        Step();
        GameObject* shake = E().Find("Shake");
        // A start away from the origin tells holding the start value apart from resetting the
        // position to zero.
        shake->GetTransform().SetPosition({3, 4, 0});
        shake->GetComponent<TweenComponent>()->Play();
        float furthest = 0.0f;
        // 29 frames stop one short of the 0.5 s end, so no completion may be recorded yet; the two
        // steps after the loop pass it.
        for (int i = 0; i < 29; ++i) {
            Step();
            furthest = std::max(furthest, glm::distance(shake->GetTransform().Position(), Vec3(3, 4, 0)));
        }
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "s.poke"), 0);
        if (reduced) {
            EXPECT_EQ(furthest, 0.0f);
        } else {
            EXPECT_GT(furthest, 0.3f);
        }
        Step(2);
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "s.poke"), 1) << "completes at 0.5 s either way";
        // Loading a scene does not empty the journal, so the second pass would otherwise count
        // this pass's poke too.
        Journal().clear();
    }
    E().GetAccessibility().ReducedMotion = false;
}

TEST_F(Tweens, YoyoLoopsGoForthAndBack) {
    Load("t");
    // Auto-play starts in the first frame's start step and advances in the same frame.
    std::vector<float> at;
    // One loop is a single leg of 0.25 s, or 15 frames, so the samples fall on the turning points
    // 2, 0, 2, 0. Four loops make two round trips, not four.
    for (int i = 0; i < 4; ++i) {
        Step(15);
        at.push_back(Y("Bob"));
    }
    EXPECT_NEAR(at[0], 2.0f, 1e-3f);
    EXPECT_NEAR(at[1], 0.0f, 1e-3f);
    EXPECT_NEAR(at[2], 2.0f, 1e-3f);
    EXPECT_NEAR(at[3], 0.0f, 1e-3f);
    Step(30);
    EXPECT_NEAR(Y("Bob"), 0.0f, 1e-6f) << "four yoyo loops end where they began";
}

TEST_F(Tweens, RestartByIdRewindsAndPlaysAgain) {
    Load("t");
    Step();
    bw::TweenPlayer::Of(E()).RestartById("pop");
    Step(15);
    float half = E().Find("Pop")->GetTransform().LocalScale().x;
    EXPECT_NEAR(half, 1.5f, 1e-3f);
    // This restart interrupts the tween at scale 1.5. The check follows with no Step() between, so
    // the rewind has to happen inside the call.
    bw::TweenPlayer::Of(E()).RestartById("pop");
    EXPECT_FLOAT_EQ(E().Find("Pop")->GetTransform().LocalScale().x, 1.0f) << "restart rewinds to the start value";
    Step(30);
    EXPECT_FLOAT_EQ(E().Find("Pop")->GetTransform().LocalScale().x, 2.0f);
    // An id that no tween carries must leave the finished one at its end value.
    bw::TweenPlayer::Of(E()).RestartById("other");
    EXPECT_FLOAT_EQ(E().Find("Pop")->GetTransform().LocalScale().x, 2.0f);
}

TEST_F(Tweens, CodeTweenOfAWorldAxisLoopsEndlesslyAndEndsWithItsTarget) {
    Load("t");
    GameObject* obj = E().CreateObject("Launcher");
    obj->GetTransform().SetPosition({0, 1, 0});
    // Axis 1 is y, and -1 loops means without end. The 300 frames below are 5 s, ten legs of 0.5
    // s, so y must still lie between 1 and 1.05.
    bw::TweenPlayer::Of(E()).MoveAxis(*obj, 1, 1.05f, 0.5f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    Step(300);
    float y = obj->GetTransform().Position().y;
    EXPECT_GE(y, 1.0f - 1e-4f);
    EXPECT_LE(y, 1.05f + 1e-4f);
    // Compared with a later count rather than a fixed number, so other tweens in the scene do not
    // matter.
    size_t playing = bw::TweenPlayer::Of(E()).PlayingCount();
    E().DestroyImmediate(obj);
    Step();
    EXPECT_LT(bw::TweenPlayer::Of(E()).PlayingCount(), playing);
}

TEST(EaseSet, EndsAreExactForEveryEase) {
    // Walking the enum's name table brings an ease added there under this check without a change
    // here.
    for (const auto& e : EnumNames(Ease{})) {
        SCOPED_TRACE(e.Name);
        EXPECT_FLOAT_EQ(Evaluate(e.Value, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(Evaluate(e.Value, 1.0f), 1.0f);
    }
    EXPECT_NEAR(Evaluate(Ease::InOutSine, 0.5f), 0.5f, 1e-6f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f) << "back eases overshoot";
}

} // namespace
} // namespace bw::testing
