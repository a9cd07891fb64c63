// SlowdownEffect (on "Wheel"): the slow motion after a failed run. On real
// time, the time scale falls in steps of 0.1 a frame to below 0.25 (physics
// stepping at 0.01 s), then climbs back by 0.0225 a frame to 1 (0.02 s steps).
#pragma once

#include "platform/core/Component.h"
#include "platform/schedule/Sequence.h"

namespace bladewheel {

class SlowdownEffect : public bw::Component {
public:
    void StartSlowdown();

private:
    bw::Sequence Slow();
    bw::Sequence BackToNormal();
};

} // namespace bladewheel
