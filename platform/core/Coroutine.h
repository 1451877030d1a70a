#pragma once
// The coroutine library types the engine uses, from <coroutine> where the standard library has
// it and from the older <experimental/coroutine> where it does not (the libc++ of the browser
// build). The one place that knows the difference.
#if __has_include(<coroutine>)
#include <coroutine>
namespace Platform::Coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace Platform::Coro
#else
#include <experimental/coroutine>
namespace Platform::Coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace Platform::Coro
#endif
