// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_neon.h"

#include "conversion/kernels/kernel_list.h"

namespace splitta::conversion {

// Instantiates the NEON walk for kSplitRule; the extern declaration in kernel_list.h gives this
// const external linkage.
const TKernel kNeonKernel = NeonKernelOf<kSplitRule>;

}  // namespace splitta::conversion
