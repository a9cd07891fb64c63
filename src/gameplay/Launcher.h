// Launcher (on "Launcher"): taps throw pooled knives. The ready knife waits at
// the launcher, which bobs gently; a tap (or a held triple tap, every 0.15 s)
// plays its throw tween, which carries it into the wheel, and the next knife
// comes up 0.075 s later.
#pragma once

#include <memory>

#include "gameplay/KnifePool.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bw {
class AudioClip;
class AudioSource;
} // namespace bw

namespace bladewheel {

class Launcher : public bw::Component {
public:
    bw::Ref<bw::GameObject> LaunchFab;        // the knife template of the current choice
    std::shared_ptr<bw::AudioClip> ThrowClip; // played once per throw
    KnifePool Pool;

    void InstantiateNext();
    void OnStart() override;
    void OnUpdate() override;

    // The ready knife (tests, the bot).
    bw::GameObject* Next() const { return _next.Get(); }
    float LastThrowClock() const { return _last; }

private:
    bw::Ref<bw::GameObject> _next;
    bw::Ref<bw::AudioSource> _audio;
    float _last = 0;
    void Throw();
};

} // namespace bladewheel
