// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "conversion/kernel.h"

namespace splitta::conversion {

// Removes every CR (13) and LF (10) byte from the `size` bytes at `data`, moving the other
// bytes forward in order, and returns how many remain. Works in place, in one pass.
std::size_t DropLineBreaks(char* data, std::size_t size,
                           const TKernel& kernel = ActiveKernel()) noexcept;

}  // namespace splitta::conversion
