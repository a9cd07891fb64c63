// Slider ("Slider"): a meter with a value from 0 to 1; a value written outside
// that range is stored clamped (above 1 as 1, below 0 or NaN as 0). The fill
// (Fill: "#id" of the element drawn as the filled part, usually an Image in a
// child of the slider) follows the value by its anchors: with LeftToRight its
// anchors span 0 to Value of its parent's width, the other directions alike.
// The slider's own Image, if any, is the background.
//   { "type": "Slider", "Value": 0, "Fill": "#bonusFill" }
#pragma once

#include <span>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"

namespace bw {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
std::span<const EnumName<SliderDirection>> EnumNames(SliderDirection);

class Slider : public Component {
public:
    Ref<RectTransform> Fill;
    SliderDirection Direction = SliderDirection::LeftToRight;

    // The value, 0..1 (a stored value read before the slider was created is clamped too).
    float Value() const { return _value < 0.0f ? 0.0f : _value > 1.0f ? 1.0f : _value; }
    // Stores v clamped to 0..1 (NaN as 0) and moves the fill.
    void SetValue(float v);

    void OnCreate() override;

    static void Register();

private:
    float _value = 0.0f;
    void UpdateFill();
};

} // namespace bw
