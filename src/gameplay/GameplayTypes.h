// Registration of the gameplay component types.
#pragma once

namespace bladewheel {

void RegisterGameplayTypes();

} // namespace bladewheel
