/*
 * Keeps a meter's value within 0..1 and shows it by moving the anchors of a fill element. Creation
 * and later writes both go through SetValue, which stores the value and then has UpdateFill set
 * the anchors. Direction is read only at that point, so a change to it shows after the next
 * SetValue.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/RectTransform.h"

namespace bw {

std::span<const EnumName<SliderDirection>> EnumNames(SliderDirection) {
    static constexpr std::array<EnumName<SliderDirection>, 4> names{{{"LeftToRight", SliderDirection::LeftToRight},
                                                                     {"RightToLeft", SliderDirection::RightToLeft},
                                                                     {"BottomToTop", SliderDirection::BottomToTop},
                                                                     {"TopToBottom", SliderDirection::TopToBottom}}};
    return names;
}

void Slider::SetValue(float v) {
    // NaN is tested first because its comparisons are all false, so std::clamp would hand it back
    // unchanged.
    _value = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    UpdateFill();
}

// A value from the data file is clamped like any other write.
void Slider::OnCreate() { SetValue(_value); }

void Slider::UpdateFill() {
    RectTransform* fill = Fill.Get();
    if (!fill) return;
    // Starting from the current anchors leaves the axis across Direction as it was laid out.
    Vec2 lo = fill->AnchorMin(), hi = fill->AnchorMax();
    switch (Direction) {
    case SliderDirection::LeftToRight:
        lo.x = 0.0f;
        hi.x = _value;
        break;
    case SliderDirection::RightToLeft:
        // The fill grows from the far end: a value of 0.25 spans 0.75 to 1.
        lo.x = 1.0f - _value;
        hi.x = 1.0f;
        break;
    case SliderDirection::BottomToTop:
        lo.y = 0.0f;
        hi.y = _value;
        break;
    case SliderDirection::TopToBottom:
        lo.y = 1.0f - _value;
        hi.y = 1.0f;
        break;
    }
    fill->SetAnchorMin(lo);
    fill->SetAnchorMax(hi);
}

void Slider::Register() {
    Registry::Global()
        .Component<Slider>("Slider")
        .Field("Value", &Slider::_value)
        .Field("Fill", &Slider::Fill)
        .Field("Direction", &Slider::Direction)
        .Method("SetValue", &Slider::SetValue);
}

} // namespace bw
