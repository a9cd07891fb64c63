/*
 * Bobs the launcher with two endless tweens and turns touches into throws. InstantiateNext takes a
 * knife from Pool into _next, OnUpdate holds it at the launcher while the game is in Play, and
 * Throw starts its tweens and lets go of it. The pool must be set up before InstantiateNext is
 * called, as StartGame does.
 */
#include "gameplay/Launcher.h"

#include "gameplay/StartGame.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/schedule/Scheduler.h"
#include "platform/tween/TweenComponent.h"
#include "platform/tween/TweenPlayer.h"

namespace bladewheel {
namespace {
bw::Engine& E() { return bw::Engine::Get(); }
} // namespace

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
    // Repeated every frame because the launcher moves; once Throw clears _next, the knife is left
    // to its own tween.
    next->GetTransform().SetPosition(GetTransform().Position());
    bw::Input& input = E().GetInput();
    if (input.TouchCount() == 0) return;
    const bw::Touch& touch = input.GetTouch(0);
    float now = E().GetTime().Clock();
    // A new touch throws at once. A touch that stays down with three or more taps must wait out
    // the interval: after a throw at 10.00, the next comes once the clock is past 10.15.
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
    // Until the refill there is no ready knife, so OnUpdate returns early and Throw is not reached
    // with a null one.
    _next.Reset();
    bw::Scheduler::Of(E()).After(this, 0.075f, bw::Segment::GameTime, [this] { InstantiateNext(); });
}

} // namespace bladewheel
