/*
 * Turns a caught exception into words by rethrowing it inside a try block, the only standard way
 * to look into an exception_ptr, and sends the result to the log as one error line.
 */
#include "platform/core/Guarded.h"

#include "platform/core/Log.h"

namespace bw {

std::string FailureReason(std::exception_ptr failure) {
    if (!failure) return "no exception";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown exception";
    }
}

void LogFailure(std::string_view context, std::string_view reason) {
    Log::Error(std::string(context) + " failed: " + std::string(reason));
}

void LogFailure(std::string_view context, std::exception_ptr failure) { LogFailure(context, FailureReason(failure)); }

} // namespace bw
