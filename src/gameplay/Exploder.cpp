/*
 * Splits the burst in two: SetExploder collects the pieces' bodies and hides them while the target
 * is whole, and Explode later swaps the model for them and pushes each body that still exists.
 */
#include "gameplay/Exploder.h"

#include "platform/core/Engine.h"
#include "platform/physics/RigidBody.h"

namespace bladewheel {

void Exploder::SetExploder(bw::GameObject* fractured, bw::GameObject* original) {
    Root = fractured;
    Original = original;
    _bodies.clear();
    for (int i = 0; i < fractured->ChildCount(); ++i)
        if (auto* body = fractured->Child(i)->GetComponent<bw::RigidBody>()) _bodies.emplace_back(body);
    fractured->SetActive(false);
}

void Exploder::Explode() {
    bw::Engine& engine = bw::Engine::Get();
    Root->SetActive(true);
    // Detached from the target, so whatever later moves or hides the old parent does not carry the
    // pieces along.
    Root->GetTransform().SetParent(nullptr, true);
    Original->SetActive(false);
    bw::Vec3 centre = Root->GetTransform().Position();
    for (const bw::Ref<bw::RigidBody>& r : _bodies) {
        bw::RigidBody* body = r.Get();
        if (!body) continue;
        body->AddExplosionForce(Force, centre, Radius, UpwardForce);
        body->AddTorqueImpulse(engine.GetRandom().OnUnitSphere() * 2.0f);
        engine.Destroy(body, 5.0f);
    }
}

} // namespace bladewheel
