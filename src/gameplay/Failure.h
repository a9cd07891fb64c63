// The failure sequence: HitRegister (on a part of every knife) detects a
// flying knife touching a stuck one; Exploder (on "Wheel") bursts the current
// target; SlowdownEffect (on "Wheel") runs the slow-motion curve on real time;
// ExplodeOnContact (splash scene) spins what hits it and moves on to "main":
// it starts loading "main" as the splash starts, spread over the splash's
// frames and held back, and lets it in after 2.5 s, or at once when the
// player taps (a tap while "main" is still loading counts as soon as it is ready).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/schedule/Sequence.h"

namespace bw {
class RigidBody;
struct AsyncOperation;
} // namespace bw

namespace bladewheel {

class HitRegister : public bw::Component {
public:
    bool GameOver = false; // this component already ended the run

    void OnTriggerEnter(const bw::Contact&) override { EndGame(); }
    void OnTriggerStay(const bw::Contact&) override { EndGame(); }
    // Called when the knife sticks: a knife in the wheel is what a flying knife
    // hits, never what ends the run, so its own part stops reporting contacts.
    void Disarm() { _armed = false; }
    bool Armed() const { return _armed; }

private:
    bool _armed = true;
    void EndGame();
};

class Exploder : public bw::Component {
public:
    float Force = 300;
    float Radius = 3;
    float UpwardForce = 0.5f;
    bw::Ref<bw::GameObject> Root;     // the target's "Fractured" child
    bw::Ref<bw::GameObject> Original; // the target's "Model" child

    void SetExploder(bw::GameObject* fractured, bw::GameObject* original);
    void Explode();

    const std::vector<bw::Ref<bw::RigidBody>>& Bodies() const { return _bodies; }

private:
    std::vector<bw::Ref<bw::RigidBody>> _bodies;
};

class SlowdownEffect : public bw::Component {
public:
    void StartSlowdown();

private:
    bw::Sequence Slow();
    bw::Sequence BackToNormal();
};

class ExplodeOnContact : public bw::Component {
public:
    float Power = 1; // set in the scene; not read

    void OnStart() override;
    void OnUpdate() override;
    void OnCollisionEnter(const bw::Contact& other) override;
    void ChangeScene();

private:
    bool _collided = false;
    bool _skip = false; // the player tapped: move on once "main" is ready
    std::shared_ptr<bw::AsyncOperation> _main;
};

} // namespace bladewheel
