// Registration of the front end's component types: MenuControls,
// PopupMenuScripts, MusicManager, TransformHelper and CanvasHelper.
#pragma once

namespace bladewheel {

// Registers the front end's component types with bw::Registry::Global(); call once at start-up.
void RegisterFrontendTypes();

} // namespace bladewheel
