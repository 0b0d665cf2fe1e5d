// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/raise_point.h"

#include <execinfo.h>

#include <algorithm>

namespace splitta::diagnostics {

TRaisePoint::TRaisePoint(TSourcePlace where) : where_(where) {
  const int captured = backtrace(frames_.data(), static_cast<int>(frames_.size()));
  count_ = captured > 0 ? static_cast<std::size_t>(captured) : 0;
  // The walk starts inside this constructor, and under a sanitizer inside its wrapper of the
  // walker too: the trace starts where this constructor returns to.
  void* const caller = __builtin_return_address(0);
  const auto first = std::find(frames_.begin(), frames_.begin() + count_, caller);
  if (first == frames_.begin() + count_) return;
  count_ = static_cast<std::size_t>(std::copy(first, frames_.begin() + count_, frames_.begin()) -
                                    frames_.begin());
}

}  // namespace splitta::diagnostics
