#include "gameplay/HitRegister.h"

#include "gameplay/Exploder.h"
#include "gameplay/SlowdownEffect.h"
#include "gameplay/StartGame.h"
#include "platform/core/Engine.h"
#include "platform/physics/RigidBody.h"

namespace bladewheel {

void HitRegister::EndGame() {
    // A stuck knife is disarmed, so the flying knife is the one that reports
    // the touch (and stays quiet afterwards through its GameOver flag).
    if (GameOver || !_armed) return;
    // One failure per run: a second knife still in flight must not burst, slow
    // down and submit again.
    if (StartGame::RunFailed()) return;
    GameOver = true;
    bw::Engine& engine = bw::Engine::Get();
    engine.DestroyImmediate(GetGameObject()->GetComponent<bw::RigidBody>());
    bw::GameObject* wheel = engine.Find("Wheel");
    wheel->GetComponent<Exploder>()->Explode();
    wheel->GetComponent<SlowdownEffect>()->StartSlowdown();
    StartGame::QuitGaming();
}

} // namespace bladewheel
