// ColorSchemeScriptable: three colours the menu writes to the wheel material's
// shader colours "_ColorR", "_ColorG" and "_ColorB". Data only. A scheme
// marked ColorBlindSafe keeps its three colours apart under protanopia,
// deuteranopia and tritanopia; with the colour-blind-safe option on, the menu
// draws only from those.
#pragma once

#include "platform/core/Assets.h"
#include "platform/core/Math.h"

namespace bladewheel {

class ColorSchemeScriptable : public bw::DataAsset {
public:
    bw::Color ColorR{1.0f};      // written to "_ColorR"
    bw::Color ColorG{1.0f};      // written to "_ColorG"
    bw::Color ColorB{1.0f};      // written to "_ColorB"
    bool ColorBlindSafe = false; // distinguishable under the three colour-vision deficiencies
};

} // namespace bladewheel
