#pragma once
// Routines: work that spans frames, written as C++20 coroutines.
//
//   Routine Component::Blink() {
//       for (int i = 0; i < 10; ++i) {
//           co_await WaitSeconds(0.1f);   // scaled game time
//           ...
//       }
//       co_await NextFrame();
//       co_await OtherRoutine();          // runs to its end before this one goes on
//   }
//   StartRoutine(Blink());

#include "platform/core/Coroutine.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace platform {

struct RoutineWait {
    enum Kind { None, Frame, Seconds, Unscaled, Until, Child } kind = None;
    double seconds = 0;
    std::function<bool()> until;
    coro::coroutine_handle<> child;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    bool valid() const { return static_cast<bool>(handle_); }
    /// Gives up ownership of the coroutine (the world's scheduler takes it).
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // Awaiting a routine inside another runs it to its end first.
    bool await_ready() const noexcept { return !handle_; }
    template <class P>
    void await_suspend(coro::coroutine_handle<P> parent) {
        parent.promise().wait = RoutineWait{RoutineWait::Child, 0, {}, Release()};
    }
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes once `seconds` of scaled game time have passed (at the routine step of that frame).
inline detail::WaitAwaiter WaitSeconds(float seconds) { return {{RoutineWait::Seconds, seconds, {}, {}}}; }
/// Resumes once `seconds` of real (unscaled) time have passed.
inline detail::WaitAwaiter WaitUnscaledSeconds(float seconds) {
    return {{RoutineWait::Unscaled, seconds, {}, {}}};
}
/// Resumes at the routine step of the next frame.
inline detail::WaitAwaiter NextFrame() { return {{RoutineWait::Frame, 0, {}, {}}}; }
/// Resumes at the first routine step where `condition` holds (checked once per frame).
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {{RoutineWait::Until, 0, std::move(condition), {}}};
}

/// Identifies a started routine for StopRoutine; 0 is no routine.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace platform
