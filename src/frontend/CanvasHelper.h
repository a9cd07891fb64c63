// CanvasHelper: nudges a user-interface element once, when it is created, on
// tall screens (ScreenRatio.h): the vertical coordinate of its lower-left
// anchor becomes Offset (a fraction of the parent's height, 0 = bottom,
// 1 = top); the horizontal coordinate and the upper-right anchor stay.
// Later changes of the screen size are not followed.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace bw {
class RectTransform;
}

namespace bladewheel {

class CanvasHelper : public bw::Component {
public:
    float Offset = 0.9f; // new lower-left anchor y on a tall screen (fraction of the parent's height)

    void OnCreate() override;

    // Screen height / width measured at creation (0 before).
    float MeasuredRatio() const { return _screenRatio; }

private:
    float _screenRatio = 0.0f;
    bw::Ref<bw::RectTransform> _rect; // the element's own rectangle transform
};

} // namespace bladewheel
