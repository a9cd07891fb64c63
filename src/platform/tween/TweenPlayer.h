// TweenPlayer: runs every playing tween at frame step 6, before the animators,
// and fires completions. Owns the tweens started from code; those end with their
// target object. An engine system, reached through TweenPlayer::Of(engine); the
// engine itself knows nothing of it. The module registers the "Tween" component
// (RegisterTweenTypes).
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/System.h"
#include "platform/tween/Tween.h"

namespace bw {

class TweenComponent;
class GameObject;
class Engine;

// Registers the tween component ("Tween") with Registry::Global(); call before loading content.
void RegisterTweenTypes();

// A tween started from code; configure it right after starting it.
class CodeTween {
public:
    CodeTween& SetEase(Ease ease) {
        Run.Def.Ease = ease;
        return *this;
    }
    // Loops (-1 = endless) and how each loop runs.
    CodeTween& SetLoops(int loops, LoopType type) {
        Run.Def.Loops = loops;
        Run.Def.LoopType = type;
        return *this;
    }
    CodeTween& SetDelay(float seconds) {
        Run.Def.Delay = seconds;
        return *this;
    }
    CodeTween& OnComplete(std::function<void()> fn) {
        Done = std::move(fn);
        return *this;
    }

    Ref<GameObject> Target;
    TweenRun Run;
    std::function<void()> Done;
};

class TweenPlayer : public System {
public:
    // The engine's tween player, added to it on first use.
    static TweenPlayer& Of(Engine& engine);

    // Tweens one axis (0 = x, 1 = y, 2 = z) of an object's world position to an
    // absolute end value over duration seconds.
    CodeTween& MoveAxis(GameObject& target, int axis, float end, float duration);
    // Tweens any property from code.
    CodeTween& Start(GameObject& target, const TweenDef& def);

    // Restarts every tween with this id on the active objects of loaded scenes.
    void RestartById(std::string_view id);

    // Frame step 6.
    void Advance(float dt, float unscaledDt);

    void Enlist(TweenComponent* component);
    void Track(TweenComponent* component);
    size_t PlayingCount() const { return _playing.size() + _code.size(); }
    void Clear();

    void OnTween(Engine&, float dt, float unscaledDt) override { Advance(dt, unscaledDt); }
    void OnShutdown(Engine&) override { Clear(); }

private:
    std::vector<Ref<TweenComponent>> _playing;
    std::vector<Ref<TweenComponent>> _all;
    std::vector<std::unique_ptr<CodeTween>> _code;
};

} // namespace bw
