// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/scalar_kernel.h"
#include "tests/conversion/kernels/variant_rule/variant_rule_kernels.h"

namespace splitta::testing {

// Returns the scalar kernel instantiated for kVariantRule, which KernelsOfBothRules adds first and
// on every platform.
const conversion::TKernel& VariantScalarKernel() {
  return conversion::ScalarKernelOf<kVariantRule>;
}

}  // namespace splitta::testing
