// Image ("Image"): a filled rectangle in its RectTransform: a colour, an
// optional texture (a PNG, stretched over the rectangle, UvRect picking the
// part shown) and rounded corners of CornerRadius canvas units, drawn with an
// anti-aliased distance field. In high contrast a plain-colour image (a panel,
// a button) is drawn darkened behind the lightened text, unless it is a mark
// of its own (KeepInHighContrast: a meter's fill); pictures keep their colours.
//   { "type": "Image", "Color": "#ff8800", "CornerRadius": 24, "Texture": "textures/knob.png" }
#pragma once

#include <memory>

#include "platform/core/CheckedValues.h"
#include "platform/ui/Graphic.h"

namespace bw {

class Texture;

class Image : public Graphic {
public:
    std::shared_ptr<bw::Texture> Texture; // optional (null: plain colour)
    Vec4 UvRect{0.0f, 0.0f, 1.0f, 1.0f};  // texture part shown: x, y, width, height (0..1, y up)
    NonNegativeFloat CornerRadius{0.0f};  // canvas units
    bool KeepInHighContrast = false;      // keeps its colour in high contrast (not a backdrop)

    void Append(UiDrawContext& ctx) override;
    static void Register();
};

} // namespace bw
