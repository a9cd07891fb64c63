// ColorTarget: a component with a colour that tweens can drive (text, image, ...).
#pragma once

#include "platform/core/Math.h"

namespace bw {

class ColorTarget {
public:
    virtual ~ColorTarget() = default;
    virtual Color GetColor() const = 0;
    virtual void SetColor(Color color) = 0;
};

} // namespace bw
