// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_ssse3.h"

#include "conversion/kernels/kernel_list.h"

namespace splitta::conversion {

// Binds kSplitRule to shuffle-based joining and splitting, while counting goes through the 64-bit
// masks of mark_walk.
const TKernel kSsse3Kernel = Ssse3KernelOf<kSplitRule>;

}  // namespace splitta::conversion
