// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"

// Every kernel of this build once more, for a rule of other bytes than the designed one: the
// kernels take the rule from its description alone, so a variant must pass the same
// differential tests.
namespace splitta::testing {

// The designed rule with a line break after "!" as well.
inline constexpr conversion::TSplitRule kVariantRule = {conversion::TByteSet(".!"), '$',
                                                        conversion::TByteSet("\r\n")};
static_assert(kVariantRule.IsWellFormed() && kVariantRule != conversion::kSplitRule);

// Each built kernel for kVariantRule, defined each in a source of its own.
const conversion::TKernel& VariantScalarKernel();
#if defined(__x86_64__)
const conversion::TKernel& VariantSse2Kernel();
const conversion::TKernel& VariantSsse3Kernel();
const conversion::TKernel& VariantAvx2Kernel();
const conversion::TKernel& VariantAvx512Kernel();
#elif defined(__aarch64__)
const conversion::TKernel& VariantNeonKernel();
#endif

// The built kernels, then each of them for kVariantRule, in the same order.
inline std::vector<const conversion::TKernel*> KernelsOfBothRules() {
  std::vector<const conversion::TKernel*> kernels(conversion::BuiltKernels().begin(),
                                                  conversion::BuiltKernels().end());
  kernels.push_back(&VariantScalarKernel());
#if defined(__x86_64__)
  for (const conversion::TKernel* kernel : {&VariantSse2Kernel(), &VariantSsse3Kernel(),
                                            &VariantAvx2Kernel(), &VariantAvx512Kernel()}) {
    kernels.push_back(kernel);
  }
#elif defined(__aarch64__)
  kernels.push_back(&VariantNeonKernel());
#endif
  return kernels;
}

inline auto BothRulesKernels() { return ::testing::ValuesIn(KernelsOfBothRules()); }

}  // namespace splitta::testing
