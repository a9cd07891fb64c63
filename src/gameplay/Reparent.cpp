#include "gameplay/Reparent.h"

#include "gameplay/HitFeedback.h"
#include "gameplay/HitRegister.h"
#include "gameplay/StartGame.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/tween/TweenComponent.h"

namespace bladewheel {
namespace {

bw::Engine& E() { return bw::Engine::Get(); }

// A stuck knife's hit part moves to the layer that meets only knives in flight,
// so the triggers of neighbouring stuck knives never pair with each other.
void MoveHitPartsToStuckLayer(bw::GameObject& o, int layer) {
    if (o.GetComponent<HitRegister>()) o.Layer = layer;
    for (int i = 0; i < o.ChildCount(); ++i) MoveHitPartsToStuckLayer(*o.Child(i), layer);
}

} // namespace

void Reparent::OnStart() { _newParent = E().Find(ParentName); }

void Reparent::ReparentGameObject() {
    GetTransform().SetParent(&_newParent->GetTransform(), true);
    bw::GameObject* self = GetGameObject();
    if (const int stuck = E().LayerIndex(StuckLayer); stuck >= 0) MoveHitPartsToStuckLayer(*self, stuck);
    E().Destroy(self->GetComponent<bw::TweenComponent>(), 2.0f);
    E().Destroy(self->GetComponent<bw::BoxCollider>(), 2.0f);
    if (auto* hit = self->GetComponentInChildren<HitRegister>(true)) hit->Disarm();
    if (auto* feedback = _newParent->GetComponent<HitFeedback>()) feedback->Hit(GetTransform().Position());
    StartGame::AddScore();
}

} // namespace bladewheel
