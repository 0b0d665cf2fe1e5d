// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_avx2.h"
#include "tests/conversion/kernels/variant_rule/variant_rule_kernels.h"

namespace splitta::testing {

// Returns the AVX2 kernel instantiated for kVariantRule, which KernelsOfBothRules lists on x86-64
// builds.
const conversion::TKernel& VariantAvx2Kernel() { return conversion::Avx2KernelOf<kVariantRule>; }

}  // namespace splitta::testing
