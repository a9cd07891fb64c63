// TransformHelper: nudges a world object once, when it is created, on tall
// screens (ScreenRatio.h): its world position moves by (OffsetX, OffsetY, 0)
// world units. Later changes of the screen size are not followed; an object
// whose scene loads again is nudged again from its scene position.
#pragma once

#include "platform/core/Component.h"

namespace bw {
class Transform;
}

namespace bladewheel {

class TransformHelper : public bw::Component {
public:
    float OffsetY = 0.9f; // world units added to y on a tall screen
    float OffsetX = 0.2f; // world units added to x on a tall screen

    void OnCreate() override;

    // Screen height / width measured at creation (0 before).
    float MeasuredRatio() const { return _screenRatio; }

private:
    float _screenRatio = 0.0f;
    bw::Transform* _rect = nullptr; // this object's own transform; lives as long as the component
};

} // namespace bladewheel
