// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <source_location>
#include <span>

// Where a failure was raised, kept in the failure object so that the report written where it
// is finally handled can show the calls that led to it, not those of the handler. Capturing
// takes only return addresses (a walk of the unwind tables, no allocation); naming them is left
// to whoever reports the failure (components::DescribeFrames).
namespace splitta::diagnostics {

class TRaisePoint {
 public:
  // `where` is the function that raises the failure: failure types and the helpers that throw
  // them take it as a defaulted argument and pass it on.
  [[gnu::noinline]] explicit TRaisePoint(std::source_location where);

  const std::source_location& RaisedIn() const noexcept { return where_; }
  // The calls that led to the failure, innermost first, starting in the function that
  // constructed this object (a failure's constructor).
  std::span<void* const> Frames() const noexcept { return {frames_.data(), count_}; }

 private:
  static constexpr std::size_t kMaxFrames = 64;
  std::source_location where_;
  std::array<void*, kMaxFrames> frames_{};
  std::size_t count_ = 0;
};

}  // namespace splitta::diagnostics
