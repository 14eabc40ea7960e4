// Waiting for the file system without freezing the window: on a slow or
// remote volume one listing can take seconds.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace dw {

// Runs work on a thread of its own and returns when it has returned,
// rethrowing what it threw. Meanwhile the calling (window) thread keeps
// painting, laying out and serving timers in slices of at most 15 ms; the
// user's input (keys, clicks, closing a window) is held back and delivered
// after the wait, in its order, so nothing the user does can begin while the
// caller is still between two steps. Without an application object, or off
// the window's thread, work simply runs here.
void WaitWhileEventsTurn(const std::function<void()>& work);

// The same for work that answers a value.
template <class Work>
auto WhileEventsTurn(Work&& work) -> decltype(work()) {
  std::optional<decltype(work())> result;
  WaitWhileEventsTurn([&] { result.emplace(work()); });
  return std::move(*result);
}

}  // namespace dw
