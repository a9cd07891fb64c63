// Reparent (on every knife): where a thrown knife sticks. It attaches the knife
// to the wheel, moves its hit part to the stuck layer, removes its tween and box
// collider 2 s later, shows the wheel's hit feedback and scores the hit.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bladewheel {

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
