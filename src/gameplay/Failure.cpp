/*
 * Carries a failed run from the knife's contact into slow motion, and drives the splash scene.
 * EndGame passes its guards once, then calls Explode and StartSlowdown on the object named "Wheel"
 * and ends the run through StartGame. SetExploder must have run for the current target before
 * that, since Explode works on the references and bodies it stored. The slowdown is two sequences
 * in a row that share the engine's time scale and fixed step.
 */
#include "gameplay/Failure.h"

#include "gameplay/StartGame.h"
#include "platform/core/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/schedule/Scheduler.h"

namespace bladewheel {
namespace {
bw::Engine& E() { return bw::Engine::Get(); }
} // namespace

void HitRegister::EndGame() {
    // A stuck knife is disarmed, so the flying knife is the one that reports
    // the touch (and stays quiet afterwards through its GameOver flag).
    if (GameOver || !_armed) return;
    // One failure per run: a second knife still in flight must not burst, slow
    // down and submit again.
    if (StartGame::RunFailed()) return;
    GameOver = true;
    // Removed at once, so the knife no longer moves as a rigid body when the pieces burst.
    E().DestroyImmediate(GetGameObject()->GetComponent<bw::RigidBody>());
    bw::GameObject* wheel = E().Find("Wheel");
    wheel->GetComponent<Exploder>()->Explode();
    wheel->GetComponent<SlowdownEffect>()->StartSlowdown();
    StartGame::QuitGaming();
}

// ---------------------------------------------------------------- exploder

void Exploder::SetExploder(bw::GameObject* fractured, bw::GameObject* original) {
    Root = fractured;
    Original = original;
    _bodies.clear();
    // Looks at direct children only; one without a body is skipped and gets no push.
    for (int i = 0; i < fractured->ChildCount(); ++i)
        if (auto* body = fractured->Child(i)->GetComponent<bw::RigidBody>()) _bodies.emplace_back(body);
    fractured->SetActive(false);
}

void Exploder::Explode() {
    Root->SetActive(true);
    Root->GetTransform().SetParent(nullptr, true);
    Original->SetActive(false);
    bw::Vec3 centre = Root->GetTransform().Position();
    for (const bw::Ref<bw::RigidBody>& r : _bodies) {
        bw::RigidBody* body = r.Get();
        if (!body) continue;
        body->AddExplosionForce(Force, centre, Radius, UpwardForce);
        body->AddTorqueImpulse(E().GetRandom().OnUnitSphere() * 2.0f);
        E().Destroy(body, 5.0f);
    }
}

// ---------------------------------------------------------------- slow motion

void SlowdownEffect::StartSlowdown() { bw::Scheduler::Of(E()).Run(this, bw::Segment::RealTime, Slow()); }

// Runs on real time because it changes the scale that game time follows. From 1.0 the scale drops
// by 0.1 a pass; 0.3 still passes the test, so the eighth pass ends near 0.2.
bw::Sequence SlowdownEffect::Slow() {
    bw::Time& t = E().GetTime();
    // Half the step that BackToNormal sets at the end, so physics moves in finer steps while time
    // is slow.
    t.FixedDeltaTime = 0.01f;
    while (t.TimeScale >= 0.25f) {
        t.TimeScale = t.TimeScale - 0.1f;
        co_yield 0.0f;
    }
    co_yield bw::Scheduler::Of(E()).Now(bw::Segment::RealTime) + 0.01;
    bw::Scheduler::Of(E()).Run(this, bw::Segment::RealTime, BackToNormal());
}

bw::Sequence SlowdownEffect::BackToNormal() {
    bw::Time& t = E().GetTime();
    while (t.TimeScale <= 1.0f) {
        t.TimeScale = t.TimeScale + 0.0225f;
        co_yield 0.0f;
    }
    // From 0.2, the 36th addition reaches about 1.01 and ends the loop, so the overshoot is cut
    // back to exactly 1.
    t.TimeScale = 1.0f;
    t.FixedDeltaTime = 0.02f;
}

// ---------------------------------------------------------------- splash

void ExplodeOnContact::OnStart() {
    _main = E().LoadScene("main", bw::LoadMode::Single);
    _main->AllowSceneActivation = false;
    bw::Scheduler::Of(E()).After(this, 2.5f, bw::Segment::GameTime, [this] { ChangeScene(); });
}

void ExplodeOnContact::OnUpdate() {
    bw::Input& input = E().GetInput();
    for (int i = 0; i < input.TouchCount(); ++i)
        if (input.GetTouch(i).Phase == bw::TouchPhase::Began) _skip = true;
    if (_skip && _main && _main->IsReady) ChangeScene();
}

void ExplodeOnContact::ChangeScene() {
    // The tap and the timer can both get here, and setting the flag again changes nothing. The
    // direct load serves a call made before OnStart has filled _main.
    if (_main) _main->AllowSceneActivation = true;
    else E().LoadScene("main", bw::LoadMode::Single);
}

void ExplodeOnContact::OnCollisionEnter(const bw::Contact& other) {
    if (_collided) return;
    _collided = true;
    auto* body = dynamic_cast<bw::RigidBody*>(other.Body.Get());
    if (!body) return;
    body->SetMaxAngularVelocity(1000.0f);
    body->AddTorqueImpulse(bw::Vec3(0, 0, 1) * 4.0f);
}

} // namespace bladewheel
