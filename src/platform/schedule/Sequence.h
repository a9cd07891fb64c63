// Sequence: a step sequence written as a C++20 coroutine.
//
//   bw::Sequence Blink(float until) {
//       while (...) { ...; co_yield 0.0f; }   // a time already past: next frame
//       co_yield sched.Now(Segment::Real) + 0.5f;  // half a second of real time
//   }
//
// Each co_yield hands back the time on the sequence's segment clock at which
// the next step may run; a time already past means the next frame. Steps never
// run twice in one frame. The Scheduler owns started sequences.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser toolchain's C++ library predates <coroutine>; the compiler takes its
// experimental one in the same way.
#include <experimental/coroutine>
#endif
#include <exception>
#include <utility>

namespace bw {

namespace coro {
#if __has_include(<coroutine>)
using std::coroutine_handle;
using std::suspend_always;
#else
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
#endif
} // namespace coro

class Sequence {
public:
    struct promise_type {
        double Next = 0;
        std::exception_ptr Failure;
        Sequence get_return_object() { return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        coro::suspend_always yield_value(float resumeAt) noexcept {
            Next = resumeAt;
            return {};
        }
        coro::suspend_always yield_value(double resumeAt) noexcept {
            Next = resumeAt;
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { Failure = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : _h(h) {}
    Sequence(Sequence&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (_h) _h.destroy();
    }

    bool Valid() const { return bool(_h); }
    bool Done() const { return !_h || _h.done(); }
    // Runs the next step; returns false once the sequence has ended.
    bool Step() {
        if (Done()) return false;
        _h.resume();
        return !_h.done();
    }
    double NextTime() const { return _h ? _h.promise().Next : 0; }
    std::exception_ptr Failure() const { return _h ? _h.promise().Failure : nullptr; }

private:
    Handle _h;
};

} // namespace bw
