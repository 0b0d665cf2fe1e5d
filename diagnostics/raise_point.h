// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <span>

// Where a failure was raised, kept in the failure object so that the report written where it
// is finally handled can show the calls that led to it, not those of the handler. Capturing
// takes only return addresses (a walk of the unwind tables, no allocation); naming them is left
// to whoever reports the failure (components::DescribeFrames).
namespace splitta::diagnostics {

// A place in the source: the function, the file and the line. As the default argument of a
// parameter, Here() is the place of the call that leaves the argument out. (The standard
// library's source_location is not there for every compiler the project builds with.)
struct TSourcePlace {
  const char* function;
  const char* file;
  unsigned line;

  static constexpr TSourcePlace Here(const char* function = __builtin_FUNCTION(),
                                     const char* file = __builtin_FILE(),
                                     unsigned line = __builtin_LINE()) noexcept {
    return {function, file, line};
  }
};

class TRaisePoint {
 public:
  // `where` is the function that raises the failure: failure types and the helpers that throw
  // them take it as a defaulted argument and pass it on.
  [[gnu::noinline]] explicit TRaisePoint(TSourcePlace where);

  const TSourcePlace& RaisedIn() const noexcept { return where_; }
  // The calls that led to the failure, innermost first, starting in the function that
  // constructed this object (a failure's constructor).
  std::span<void* const> Frames() const noexcept { return {frames_.data(), count_}; }

 private:
  static constexpr std::size_t kMaxFrames = 64;
  TSourcePlace where_;
  std::array<void*, kMaxFrames> frames_{};
  std::size_t count_ = 0;
};

}  // namespace splitta::diagnostics
