// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/callback_guard.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace splitta::components {

namespace {

// Starts empty, which HandleCallbackFailure takes as no handler installed. Being a local static,
// it is constructed on first use, whatever the order of static initialisation.
TCallbackFailureHandler& InstalledHandler() {
  static TCallbackFailureHandler handler;
  return handler;
}

void ReportAndAbort(std::exception_ptr failure) noexcept {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "unhandled failure in a callback: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "unhandled failure in a callback\n");
  }
  std::abort();
}

}  // namespace

TCallbackFailureHandler SetCallbackFailureHandler(TCallbackFailureHandler handler) {
  // Handing the old handler back lets the caller restore it later; an empty one restores the
  // abort.
  return std::exchange(InstalledHandler(), std::move(handler));
}

void HandleCallbackFailure(std::exception_ptr failure) noexcept {
  const TCallbackFailureHandler& handler = InstalledHandler();
  if (!handler) ReportAndAbort(std::move(failure));
  try {
    handler(failure);
  } catch (...) {
    // Reports the handler's own exception, not the failure it was given.
    ReportAndAbort(std::current_exception());
  }
}

}  // namespace splitta::components
