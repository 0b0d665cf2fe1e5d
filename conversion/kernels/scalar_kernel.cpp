// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/scalar_kernel.h"

#include "conversion/kernel.h"

namespace splitta::conversion {

// Returns a reference to a constant of static storage, so callers may keep it.
const TKernel& ScalarKernel() { return ScalarKernelOf<kSplitRule>; }

}  // namespace splitta::conversion
