// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_avx2.h"

#include "conversion/kernels/kernel_list.h"

namespace splitta::conversion {

// Instantiates the AVX2 templates for kSplitRule as the object kBuiltKernels points to.
const TKernel kAvx2Kernel = Avx2KernelOf<kSplitRule>;

}  // namespace splitta::conversion
