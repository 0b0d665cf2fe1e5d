// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/kernel_ssse3.h"
#include "tests/conversion/kernels/variant_rule/variant_rule_kernels.h"

namespace splitta::testing {

// Returns the SSSE3 kernel instantiated for kVariantRule, which KernelsOfBothRules lists on x86-64
// builds.
const conversion::TKernel& VariantSsse3Kernel() { return conversion::Ssse3KernelOf<kVariantRule>; }

}  // namespace splitta::testing
