// The game's content catalogue: AssetManager (the wheels, knives and targets a
// player can choose, read from assets/resources) and the colour schemes
// (ColorSchemeScriptable). Depends on the engine core and renderer only.
#pragma once

namespace bladewheel {

// Registers the catalogue's component and data types with bw::Registry::Global(); call once at start-up.
void RegisterContentTypes();

} // namespace bladewheel
