#include "gameplay/Launcher.h"

#include "gameplay/Failure.h"
#include "gameplay/HitFeedback.h"
#include "gameplay/StartGame.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/schedule/Scheduler.h"
#include "platform/tween/TweenComponent.h"
#include "platform/tween/TweenPlayer.h"

namespace bladewheel {
namespace {
bw::Engine& E() { return bw::Engine::Get(); }
} // namespace

// ---------------------------------------------------------------- pool

void KnifePool::Setup(const bw::Ref<bw::GameObject>& fab) {
    // Copies of the previous fill that were never handed out would lie hidden
    // for the rest of the scene's life: destroy them.
    for (size_t i = size_t(std::max(Index, 0)); i < Knives.size(); ++i)
        if (bw::GameObject* k = Knives[i].Get()) E().Destroy(k);
    Index = 0;
    _fab = fab;
    Knives.clear();
    bw::GameObject* source = fab.Get();
    if (!source) return;
    // Each copy is hidden from the start: the same as copying and then hiding
    // it, without building and tearing down its physics 512 times.
    for (int i = 0; i < Max; ++i) Knives.emplace_back(E().Instantiate(*source, nullptr, false));
}

bw::GameObject* KnifePool::Get() {
    // Past the fill, or from a pool never filled (no knife template was chosen):
    // a fresh copy of the template, or nothing when there is none.
    if (Index >= Max || size_t(std::max(Index, 0)) >= Knives.size()) {
        bw::GameObject* source = _fab.Get();
        if (!source) {
            bw::Log::Warning("KnifePool: no knife template to hand out a knife from");
            return nullptr;
        }
        return E().Instantiate(*source);
    }
    bw::GameObject* k = Knives[size_t(Index)].Get();
    if (k) k->SetActive(true);
    Index += 1;
    return k;
}

// ---------------------------------------------------------------- launcher

void Launcher::InstantiateNext() { _next = Pool.Get(); }

void Launcher::OnStart() {
    _audio = GetGameObject()->GetComponent<bw::AudioSource>();
    bw::Vec3 p = GetTransform().Position();
    bw::TweenPlayer::Of(E())
        .MoveAxis(*GetGameObject(), 1, p.y + 0.05f, 1.923f)
        .SetEase(bw::Ease::InOutSine)
        .SetLoops(-1, bw::LoopType::Yoyo);
    bw::TweenPlayer::Of(E())
        .MoveAxis(*GetGameObject(), 2, p.z + 0.025f, 1.334f)
        .SetEase(bw::Ease::InOutSine)
        .SetLoops(-1, bw::LoopType::Yoyo);
}

void Launcher::OnUpdate() {
    if (StartGame::Mode != GameModeEnum::Play) return;
    bw::GameObject* next = _next.Get();
    if (!next) return;
    next->GetTransform().SetPosition(GetTransform().Position());
    bw::Input& input = E().GetInput();
    if (input.TouchCount() == 0) return;
    const bw::Touch& touch = input.GetTouch(0);
    float now = E().GetTime().Clock();
    if (touch.Phase == bw::TouchPhase::Began) Throw();
    else if (touch.TapCount >= 3 && _last < now - 0.15f) Throw();
}

void Launcher::Throw() {
    bw::GameObject* knife = _next.Get();
    _last = E().GetTime().Clock();
    if (bw::AudioSource* a = _audio.Get(); a && ThrowClip) a->PlayOneShot(ThrowClip);
    if (auto* t = knife->GetComponent<bw::TweenComponent>()) t->Play();
    if (knife->ChildCount() > 0)
        if (auto* t = knife->Child(0)->GetComponent<bw::TweenComponent>()) t->Play();
    _next.Reset();
    bw::Scheduler::Of(E()).After(this, 0.075f, bw::Segment::GameTime, [this] { InstantiateNext(); });
}

// ---------------------------------------------------------------- reparent

void Reparent::OnStart() { _newParent = E().Find(ParentName); }

namespace {

// A stuck knife's hit part moves to the layer that meets only knives in flight,
// so the triggers of neighbouring stuck knives never pair with each other.
void MoveHitPartsToStuckLayer(bw::GameObject& o, int layer) {
    if (o.GetComponent<HitRegister>()) o.Layer = layer;
    for (int i = 0; i < o.ChildCount(); ++i) MoveHitPartsToStuckLayer(*o.Child(i), layer);
}

} // namespace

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
