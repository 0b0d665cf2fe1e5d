// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <utility>

// Every callback from GTK into our code runs inside GuardCallback, so that no C++ exception
// ever crosses a GTK frame: a failure is handed to the installed failure handler instead.
namespace splitta::components {

using TCallbackFailureHandler = std::function<void(std::exception_ptr)>;

// Installs the handler that receives failures of callbacks (the application object installs
// its own). Returns the handler that was installed before.
TCallbackFailureHandler SetCallbackFailureHandler(TCallbackFailureHandler handler);

// Passes `failure` to the installed handler. Without one, or when the handler itself fails,
// the failure is written to standard error and the process aborts.
void HandleCallbackFailure(std::exception_ptr failure) noexcept;

template <typename Callback>
void GuardCallback(Callback&& callback) noexcept {
  try {
    std::forward<Callback>(callback)();
  } catch (...) {
    HandleCallbackFailure(std::current_exception());
  }
}

}  // namespace splitta::components
