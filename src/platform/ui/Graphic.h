// Graphic: what the UI's drawn elements share (Image, RawImage, Text, the 3D
// view): a colour (sRGB RGBA as designers pick it; blended in linear light),
// whether the element catches taps, and a tint that a Button multiplies in
// while pressed or disabled. Implements ColorTarget so colour and alpha tweens
// drive the colour; the tint stays separate, so a tween and a press combine.
#pragma once

#include "platform/core/ColorTarget.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace bw {

struct UiDrawContext;

class Graphic : public Component, public ColorTarget {
public:
    bw::Color Color{1.0f};     // sRGB RGBA
    bool RaycastTarget = true; // catches taps (a tap on it reaches the button it belongs to, or nobody)

    bw::Color GetColor() const override { return Color; }
    void SetColor(bw::Color color) override { Color = color; }

    // A multiplier over Color, set by buttons (runtime only, never copied).
    void SetTint(bw::Color tint) { _tint = tint; }
    bw::Color Tint() const { return _tint; }
    // The colour drawn: Color times the tint (sRGB RGBA).
    bw::Color DrawColor() const { return Color * _tint; }

    // Adds this element's quads to its canvas's mesh (frame step 9).
    virtual void Append(UiDrawContext& ctx) = 0;

private:
    bw::Color _tint{1.0f};
};

} // namespace bw
