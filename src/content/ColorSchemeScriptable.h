// ColorSchemeScriptable: three colours the menu writes to the wheel material's
// shader colours "_ColorR", "_ColorG" and "_ColorB". Data only.
#pragma once

#include "platform/core/Assets.h"
#include "platform/core/Math.h"

namespace bladewheel {

class ColorSchemeScriptable : public bw::DataAsset {
public:
    bw::Color ColorR{1.0f}; // written to "_ColorR"
    bw::Color ColorG{1.0f}; // written to "_ColorG"
    bw::Color ColorB{1.0f}; // written to "_ColorB"
};

} // namespace bladewheel
