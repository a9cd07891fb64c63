// Guarded calls: running a callback whose fault must not take the frame down.
// Whatever the callback throws, a std::exception or anything else, is caught
// here and reported with its reason in words, so one faulty component, delayed
// call, tween completion or event binding costs one log line and the frame
// goes on. Every place in the engine and the game that runs such a callback
// goes through RunGuarded.
#pragma once

#include <concepts>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace bw {

// The reason a caught exception gives: what() of a std::exception, "an unknown exception" otherwise.
std::string FailureReason(std::exception_ptr failure);

// Logs the error "<context> failed: <reason>".
void LogFailure(std::string_view context, std::string_view reason);
void LogFailure(std::string_view context, std::exception_ptr failure);

// Runs f; when it throws, hands the reason to report(std::string) and returns false.
// Returns true when f returned normally.
template <class F, class Report>
requires std::invocable<F&> && std::invocable<Report&, std::string>
bool RunGuarded(F&& f, Report&& report) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        std::forward<Report>(report)(FailureReason(std::current_exception()));
        return false;
    }
}

// Runs f; when it throws, logs the error "<context> failed: <reason>" and returns false.
// A context that costs building (a per-frame call) is better built in the reporting
// form above, only when f fails.
template <class F>
bool RunGuarded(std::string_view context, F&& f) {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        LogFailure(context, std::current_exception());
        return false;
    }
}

} // namespace bw
