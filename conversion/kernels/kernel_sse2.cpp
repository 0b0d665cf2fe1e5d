// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_sse2.h"

#include "conversion/kernels/kernel_list.h"

namespace splitta::conversion {

// Fixes the 16-byte-block mark walk to kSplitRule, with a support check that always passes.
const TKernel kSse2Kernel = Sse2KernelOf<kSplitRule>;

}  // namespace splitta::conversion
