// Exploder (on "Wheel"): bursts the current target when the run fails - its
// whole model is hidden and the pieces of its "Fractured" copy fly apart with an
// explosion impulse and a random spin, each removed 5 s later.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bw {
class RigidBody;
} // namespace bw

namespace bladewheel {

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

} // namespace bladewheel
