/*
 * The log's routing is saved before echo and capture change it, and the destructor moves it back
 * whole.
 */
#include "support/LogCapture.h"

#include <cstdlib>
#include <utility>

namespace bw::testing {

LogCapture::LogCapture() : _before(Log::CurrentRouting()) {
    Log::SetEcho(std::getenv("BW_TEST_ECHO") != nullptr);
    Log::StartCapture();
}

LogCapture::~LogCapture() { Log::SetRouting(std::move(_before)); }

void LogCapture::Clear() { Log::StartCapture(); }

} // namespace bw::testing
