// Eases: the standard Penner set, mapping elapsed fraction t in [0, 1] to progress.
#pragma once

#include <span>

#include "platform/core/Reflect.h"

namespace bw {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Progress for elapsed fraction t (0 to 1); may overshoot for Back and Elastic.
float Evaluate(Ease ease, float t);

std::span<const EnumName<Ease>> EnumNames(Ease);

} // namespace bw
