/*
 * The timer and the tap both end in ChangeScene, which releases the load that OnStart began and
 * kept in _main.
 */
#include "gameplay/ExplodeOnContact.h"

#include "platform/core/Engine.h"
#include "platform/physics/RigidBody.h"
#include "platform/schedule/Scheduler.h"

namespace bladewheel {
namespace {
bw::Engine& E() { return bw::Engine::Get(); }
} // namespace

void ExplodeOnContact::OnStart() {
    _main = E().LoadScene("main", bw::LoadMode::Single);
    _main->AllowSceneActivation = false;
    bw::Scheduler::Of(E()).After(this, 2.5f, bw::Segment::GameTime, [this] { ChangeScene(); });
}

void ExplodeOnContact::OnUpdate() {
    bw::Input& input = E().GetInput();
    // A touch is in its Began phase only briefly, so _skip remembers it until the load is ready.
    for (int i = 0; i < input.TouchCount(); ++i)
        if (input.GetTouch(i).Phase == bw::TouchPhase::Began) _skip = true;
    if (_skip && _main && _main->IsReady) ChangeScene();
}

void ExplodeOnContact::ChangeScene() {
    if (_main) _main->AllowSceneActivation = true;
    else E().LoadScene("main", bw::LoadMode::Single);
}

void ExplodeOnContact::OnCollisionEnter(const bw::Contact& other) {
    if (_collided) return;
    // Set before the cast, so the first contact uses up the one spin even when it is no rigid
    // body.
    _collided = true;
    auto* body = dynamic_cast<bw::RigidBody*>(other.Body.Get());
    if (!body) return;
    // Raised before the impulse, so a lower limit does not clip the spin.
    body->SetMaxAngularVelocity(1000.0f);
    body->AddTorqueImpulse(bw::Vec3(0, 0, 1) * 4.0f);
}

} // namespace bladewheel
