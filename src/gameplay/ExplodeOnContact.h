// ExplodeOnContact (splash scene): spins what hits it and moves on to "main".
// It starts loading "main" as the splash starts, spread over the splash's
// frames and held back, and lets it in after 2.5 s, or at once when the player
// taps (a tap while "main" is still loading counts as soon as it is ready).
#pragma once

#include <memory>

#include "platform/core/Component.h"

namespace bw {
struct AsyncOperation;
} // namespace bw

namespace bladewheel {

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
