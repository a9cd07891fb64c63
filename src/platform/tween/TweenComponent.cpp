/*
 * Starts, rewinds and steps one component's tweens, and keeps the component on the TweenPlayer's
 * list while one of them runs. Starting a tween only changes its state; Enlist then gets the
 * component stepped, until Advance finds nothing playing and returns false. The _enlisted flag
 * mirrors that membership.
 */
#include "platform/tween/TweenComponent.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenPlayer.h"

namespace bw {

void TweenComponent::Register() {
    Registry::Global()
        .Component<TweenComponent>("Tween")
        .Field("Tweens", &TweenComponent::Tweens)
        .Method("Play", &TweenComponent::Play)
        .Method("Restart", &TweenComponent::Restart);
}

namespace {
GameObject& TargetOf(TweenRun& run, GameObject& own) {
    GameObject* t = run.Def.Target.Get();
    return t ? *t : own;
}
} // namespace

// The flag keeps repeated calls from adding a second entry. Without an engine it stays false, so a
// later call can still enlist.
void TweenComponent::Enlist() {
    if (!_enlisted && Engine::Exists()) {
        _enlisted = true;
        TweenPlayer::Of(Engine::Get()).Enlist(this);
    }
}

void TweenComponent::PlayOwn() {
    for (TweenRun& r : Tweens) r.Play();
    Enlist();
}

void TweenComponent::Play() {
    for (TweenComponent* c : GetGameObject()->GetComponents<TweenComponent>()) c->PlayOwn();
}

void TweenComponent::Restart() {
    for (TweenRun& r : Tweens) r.Restart(TargetOf(r, *GetGameObject()));
    Enlist();
}

void TweenComponent::RestartId(std::string_view id) {
    bool any = false;
    for (TweenRun& r : Tweens)
        if (r.Def.Id == id) {
            r.Restart(TargetOf(r, *GetGameObject()));
            any = true;
        }
    if (any) Enlist();
}

bool TweenComponent::IsPlaying() const {
    for (const TweenRun& r : Tweens)
        if (r.State == TweenState::Playing) return true;
    return false;
}

void TweenComponent::OnStart() {
    if (Engine::Exists()) TweenPlayer::Of(Engine::Get()).Track(this);
    bool any = false;
    for (TweenRun& r : Tweens)
        if (r.Def.AutoPlay) {
            r.Play();
            any = true;
        }
    if (any) Enlist();
}

bool TweenComponent::Advance(float dt, float unscaledDt) {
    Ref<TweenComponent> self(this);
    for (size_t i = 0; i < Tweens.size(); ++i) {
        TweenRun& r = Tweens[i];
        if (r.State != TweenState::Playing) continue;
        if (r.Advance(TargetOf(r, *GetGameObject()), r.Def.UnscaledTime ? unscaledDt : dt)) {
            // Invokes a copy, since a handler may destroy this component and its list with it;
            // self then tells whether members may still be touched.
            EventList done = r.Def.OnComplete;
            done.Invoke();
            if (!self.Get()) return false; // a completion destroyed this component
        }
    }
    // Checks every tween again, because a completion may have restarted one this loop had already
    // passed.
    _enlisted = IsPlaying();
    return _enlisted;
}

} // namespace bw
