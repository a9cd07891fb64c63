/*
 * Takes over the window and asserts on the members, as the parameter is moved from by then.
 */
#include "FixedClockBackend.h"

#include <cassert>

namespace bw::tools {

FixedClockBackend::FixedClockBackend(std::unique_ptr<SdlBackend> window, double step)
    : _window(std::move(window)), _step(step) {
    assert(_window && step > 0 && "FixedClockBackend needs a window and a positive step");
}

} // namespace bw::tools
