/*
 * Steps two kinds of running tweens: components that enlisted themselves, held by weak reference,
 * and tweens started from code, owned here. Advance runs the components first, then the code
 * tweens, and drops what has finished or lost its object. Completions run in the middle of this
 * and may start more tweens, so both passes are built to let their lists grow.
 */
#include "platform/tween/TweenPlayer.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Guarded.h"
#include "platform/tween/TweenComponent.h"

namespace bw {

void RegisterTweenTypes() { TweenComponent::Register(); }

TweenPlayer& TweenPlayer::Of(Engine& engine) {
    if (TweenPlayer* p = engine.GetSystem<TweenPlayer>()) return *p;
    return engine.AddSystem(std::make_unique<TweenPlayer>());
}

// The tween is held by pointer, so the returned reference survives growth of _code. It ends when
// Advance erases the tween or Clear runs, so don't keep it longer.
CodeTween& TweenPlayer::Start(GameObject& target, const TweenDef& def) {
    auto t = std::make_unique<CodeTween>();
    t->Target = &target;
    t->Run.Def = def;
    t->Run.Def.Target = &target;
    t->Run.Play();
    _code.push_back(std::move(t));
    return *_code.back();
}

CodeTween& TweenPlayer::MoveAxis(GameObject& target, int axis, float end, float duration) {
    TweenDef def;
    def.Property = axis == 0   ? TweenProperty::PositionX
                   : axis == 1 ? TweenProperty::PositionY
                               : TweenProperty::PositionZ;
    // The end value goes in x whichever axis is moved: axis 1 with end 5 gives PositionY and To
    // (5, 0, 0, 0).
    def.To = Vec4(end, 0, 0, 0);
    def.World = true;
    def.Duration = duration;
    return Start(target, def);
}

void TweenPlayer::Enlist(TweenComponent* component) { _playing.emplace_back(component); }

void TweenPlayer::Track(TweenComponent* component) { _all.emplace_back(component); }

void TweenPlayer::RestartById(std::string_view id) {
    std::erase_if(_all, [](const Ref<TweenComponent>& r) { return !r.Get(); });
    // Loops over a copy, so a Track call made meanwhile cannot invalidate the iteration.
    std::vector<Ref<TweenComponent>> all = _all;
    for (const Ref<TweenComponent>& r : all)
        if (TweenComponent* c = r.Get(); c && c->IsActive()) c->RestartId(id);
}

void TweenPlayer::Advance(float dt, float unscaledDt) {
    // Components: the list may grow while completions run; new entries wait a frame.
    std::vector<Ref<TweenComponent>> playing = std::move(_playing);
    _playing.clear();
    std::vector<Ref<TweenComponent>> still;
    still.reserve(playing.size());
    for (const Ref<TweenComponent>& r : playing) {
        TweenComponent* c = r.Get();
        if (!c) continue;
        if (!c->IsActive()) { // paused while hidden
            still.push_back(r);
            continue;
        }
        if (c->Advance(dt, unscaledDt)) still.push_back(r);
    }
    // Keep one entry per component.
    for (const Ref<TweenComponent>& r : _playing)
        if (std::find(still.begin(), still.end(), r) == still.end()) still.push_back(r);
    _playing = std::move(still);

    // The count is fixed before the loop, so tweens started by a completion first move in the next
    // Advance.
    size_t n = _code.size();
    for (size_t i = 0; i < n; ++i) {
        CodeTween& t = *_code[i];
        GameObject* target = t.Target.Get();
        if (!target || t.Run.State != TweenState::Playing) continue;
        if (!target->ActiveInHierarchy()) continue;
        if (t.Run.Advance(*target, t.Run.Def.UnscaledTime ? unscaledDt : dt) && t.Done) {
            auto done = t.Done;
            RunGuarded("tween completion", done);
        }
    }
    // Runs after the callbacks, so a tween that its own callback set playing again is kept. One
    // whose target is gone is dropped without calling Done.
    std::erase_if(_code, [](const std::unique_ptr<CodeTween>& t) {
        return !t->Target.Get() || t->Run.State == TweenState::Complete;
    });
}

void TweenPlayer::Clear() {
    _playing.clear();
    _all.clear();
    _code.clear();
}

} // namespace bw
