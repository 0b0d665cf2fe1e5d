// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_neon.h"
#include "tests/conversion/kernels/variant_rule/variant_rule_kernels.h"

namespace splitta::testing {

// Returns the NEON kernel instantiated for kVariantRule, which KernelsOfBothRules adds after the
// scalar one on AArch64.
const conversion::TKernel& VariantNeonKernel() { return conversion::NeonKernelOf<kVariantRule>; }

}  // namespace splitta::testing
