// Launcher (on "Launcher"), KnifePool and Reparent: taps throw pooled knives;
// a knife's throw tween carries it into the wheel, where Reparent attaches it,
// removes its tween and box collider 2 s later, shows the wheel's hit feedback
// and scores the hit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bw {
class AudioClip;
class AudioSource;
} // namespace bw

namespace bladewheel {

class KnifePool {
public:
    static constexpr int Max = 512;
    std::vector<bw::Ref<bw::GameObject>> Knives;
    int32_t Index = 0;

    KnifePool() { Knives.reserve(Max); }
    // Fills the pool with Max fresh, inactive copies of fab; the copies of the
    // previous fill that were never handed out are destroyed.
    void Setup(const bw::Ref<bw::GameObject>& fab);
    // The next pooled knife, shown; past Max (or from a pool never filled), a new
    // copy as it comes from the template; null with a warning when there is none.
    bw::GameObject* Get();

private:
    bw::Ref<bw::GameObject> _fab;
};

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

class Reparent : public bw::Component {
public:
    // The physics layer a stuck knife's hit part moves to: it meets only the
    // flying knife's "KnifeHit", never another stuck knife.
    static constexpr const char* StuckLayer = "StuckKnifeHit";

    std::string ParentName; // the object stuck knives are attached to (the wheel)

    void OnStart() override;
    void ReparentGameObject();

private:
    bw::Ref<bw::GameObject> _newParent;
};

} // namespace bladewheel
