/*
 * Registers AssetManager without fields, since its lists are static and filled by OnCreate, and
 * the colour scheme as data whose four fields are bound by name to its members.
 */
#include "content/Content.h"

#include "content/AssetManager.h"
#include "content/ColorSchemeScriptable.h"
#include "platform/core/Reflect.h"

namespace bladewheel {

void RegisterContentTypes() {
    bw::Registry::Global().Component<AssetManager>("AssetManager");
    bw::Registry::Global()
        .Data<ColorSchemeScriptable>("ColorSchemeScriptable")
        .Field("ColorR", &ColorSchemeScriptable::ColorR)
        .Field("ColorG", &ColorSchemeScriptable::ColorG)
        .Field("ColorB", &ColorSchemeScriptable::ColorB)
        .Field("ColorBlindSafe", &ColorSchemeScriptable::ColorBlindSafe);
}

} // namespace bladewheel
