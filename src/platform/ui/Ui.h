// bw_ui: the engine's user interface. Owns the UI components (Canvas,
// RectTransform, Image, RawImage, Text, Slider, Button, the 3D-in-UI view
// UiModelView and its UiModelEntry), the Font asset (".ttf", DejaVu Sans by
// default), the glyph atlas, layout and hit testing (headless-safe), and the
// UiSystem that dispatches taps at frame step 5 and draws at step 9 through
// the RenderSystem (bw_render). Depends on bw_core and bw_render; never on
// SDL or game code.
//
// Start-up, after creating the engine and installing the renderer:
//   RegisterUiTypes();      // with the other Register...Types()
//   InstallUi(engine);      // after InstallRender(engine)
#pragma once

#include "platform/ui/UiSystem.h"

namespace bw {

class Assets;
class Engine;

// Registers the UI component types with Registry::Global().
void RegisterUiTypes();
// Registers the ".ttf" font loader on an engine's assets.
void RegisterUiLoaders(Assets& assets);
// Registers the loaders and adds the UiSystem, drawing through the engine's
// RenderSystem when there is one (add the RenderSystem first).
UiSystem& InstallUi(Engine& engine, UiDef def = {});

} // namespace bw
