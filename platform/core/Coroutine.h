#pragma once
// The C++20 coroutine names routines are written with, from whichever header the standard library
// has: <coroutine>, or <experimental/coroutine> in standard libraries that predate it (the one
// the browser build compiles against). The compiler's coroutine machinery is the same in both.

#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace platform::coro
#else
#include <experimental/coroutine>
namespace platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace platform::coro
#endif
