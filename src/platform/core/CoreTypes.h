// Registration of the engine core's component types (tweens).
#pragma once

namespace bw {

// Registers the core component types with Registry::Global(); call once at start-up.
void RegisterCoreTypes();

} // namespace bw
