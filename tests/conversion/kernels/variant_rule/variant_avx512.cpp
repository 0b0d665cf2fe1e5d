// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_avx512.h"
#include "tests/conversion/kernels/variant_rule/variant_rule_kernels.h"

namespace splitta::testing {

// Returns the AVX-512 kernel instantiated for kVariantRule, the last one KernelsOfBothRules adds
// on x86-64 builds.
const conversion::TKernel& VariantAvx512Kernel() {
  return conversion::Avx512KernelOf<kVariantRule>;
}

}  // namespace splitta::testing
