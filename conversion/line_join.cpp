// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/line_join.h"

namespace splitta::conversion {

// Joins the buffer onto itself, so a kernel's join must accept output that starts at its input.
std::size_t DropLineBreaks(char* data, std::size_t size, const TKernel& kernel) noexcept {
  // The returned end minus the start is the kept length: 2 for "a\r\nb".
  return static_cast<std::size_t>(kernel.join(data, data + size, data) - data);
}

}  // namespace splitta::conversion
