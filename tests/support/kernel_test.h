// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "conversion/kernel.h"

// Parameterised tests that run once per kernel of this build, alone or crossed with a table of
// cases; each test gets its kernel and passes it to the engine:
//
//   class FooTest : public testing::TKernelCaseTest<FooCase> {};
//   TEST_P(FooTest, Bar) { const FooCase& c = TestCase(); Foo(c.input, Kernel()); ... }
//   INSTANTIATE_TEST_SUITE_P(Cases, FooTest, testing::KernelsTimes(kFooCases),
//                            testing::KernelCaseName<FooCase>);
//
// A test of a kernel that this processor cannot run is skipped.
namespace splitta::testing {

using TKernelParam = const conversion::TKernel*;

namespace kernel_test_detail {

inline std::string SkipReason(const conversion::TKernel& kernel) {
  return "this processor cannot run the " + std::string(kernel.name) + " kernel";
}

}  // namespace kernel_test_detail

class TKernelTest : public ::testing::TestWithParam<TKernelParam> {
 protected:
  void SetUp() override {
    if (!Kernel().supported()) GTEST_SKIP() << kernel_test_detail::SkipReason(Kernel());
  }
  const conversion::TKernel& Kernel() const { return *GetParam(); }
};

template <typename Case>
class TKernelCaseTest : public ::testing::TestWithParam<std::tuple<TKernelParam, Case>> {
 protected:
  void SetUp() override {
    if (!Kernel().supported()) GTEST_SKIP() << kernel_test_detail::SkipReason(Kernel());
  }
  const conversion::TKernel& Kernel() const { return *std::get<0>(this->GetParam()); }
  const Case& TestCase() const { return std::get<1>(this->GetParam()); }
};

inline auto AllKernels() { return ::testing::ValuesIn(conversion::BuiltKernels()); }

// Every kernel with every case of `cases`.
template <typename Cases>
auto KernelsTimes(const Cases& cases) {
  return ::testing::Combine(AllKernels(), ::testing::ValuesIn(cases));
}

// "avx2", or "avx2_variant" for a kernel of another rule than the designed one.
inline std::string KernelName(const conversion::TKernel& kernel) {
  return std::string(kernel.name) + (kernel.rule == conversion::kSplitRule ? "" : "_variant");
}

inline std::string KernelParamName(const ::testing::TestParamInfo<TKernelParam>& info) {
  return KernelName(*info.param);
}

// "avx2_CaseName": the kernel, then the `name` field of the case.
template <typename Case>
std::string KernelCaseName(const ::testing::TestParamInfo<std::tuple<TKernelParam, Case>>& info) {
  return KernelName(*std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

}  // namespace splitta::testing

namespace splitta::conversion {

// Failure messages name the kernel.
inline void PrintTo(const TKernel* kernel, std::ostream* out) {
  *out << testing::KernelName(*kernel);
}

}  // namespace splitta::conversion
