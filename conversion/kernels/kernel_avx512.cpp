// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_avx512.h"

#include "conversion/kernels/kernel_list.h"

namespace splitta::conversion {

// Instantiates the AVX-512 templates for kSplitRule as the object kBuiltKernels points to.
const TKernel kAvx512Kernel = Avx512KernelOf<kSplitRule>;

}  // namespace splitta::conversion
