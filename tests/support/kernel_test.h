#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "conversion/wide_kernel.h"
#include "tests/support/kernel_guard.h"

// Parameterised tests that run once per kernel, alone or crossed with a table of cases:
//
//   class FooTest : public testing::TKernelCaseTest<FooCase> {};
//   TEST_P(FooTest, Bar) { const FooCase& c = TestCase(); ... }
//   INSTANTIATE_TEST_SUITE_P(Cases, FooTest, testing::KernelsTimes(kFooCases),
//                            testing::KernelCaseName<FooCase>);
//
// A case for the wide kernel is skipped where the processor lacks it.
namespace splitta::testing {

inline void PrintTo(TKernel kernel, std::ostream* out) { *out << KernelName(kernel); }

namespace kernel_test_detail {

// Chooses the kernel of the test for its run, or skips it.
class TKernelChoice {
 public:
  // Returns false when the test must be skipped.
  bool Choose(TKernel kernel) {
    if (!KernelSupported(kernel)) return false;
    guard_.emplace(kernel);
    return true;
  }
  void Release() { guard_.reset(); }

 private:
  std::optional<TKernelGuard> guard_;
};

}  // namespace kernel_test_detail

class TKernelTest : public ::testing::TestWithParam<TKernel> {
 protected:
  void SetUp() override {
    if (!choice_.Choose(GetParam())) GTEST_SKIP() << "this processor lacks the wide kernel";
    ASSERT_EQ(conversion::WideKernelEnabled(), GetParam() == TKernel::kWide);
  }
  void TearDown() override { choice_.Release(); }

 private:
  kernel_test_detail::TKernelChoice choice_;
};

template <typename Case>
class TKernelCaseTest : public ::testing::TestWithParam<std::tuple<TKernel, Case>> {
 protected:
  void SetUp() override {
    const TKernel kernel = std::get<0>(this->GetParam());
    if (!choice_.Choose(kernel)) GTEST_SKIP() << "this processor lacks the wide kernel";
    ASSERT_EQ(conversion::WideKernelEnabled(), kernel == TKernel::kWide);
  }
  void TearDown() override { choice_.Release(); }

  const Case& TestCase() const { return std::get<1>(this->GetParam()); }

 private:
  kernel_test_detail::TKernelChoice choice_;
};

inline auto AllKernels() { return ::testing::ValuesIn(kKernels); }

// Every kernel with every case of `cases`.
template <typename Cases>
auto KernelsTimes(const Cases& cases) {
  return ::testing::Combine(::testing::ValuesIn(kKernels), ::testing::ValuesIn(cases));
}

inline std::string KernelParamName(const ::testing::TestParamInfo<TKernel>& info) {
  return KernelName(info.param);
}

// "Wide_CaseName": the kernel, then the `name` field of the case.
template <typename Case>
std::string KernelCaseName(const ::testing::TestParamInfo<std::tuple<TKernel, Case>>& info) {
  return std::string(KernelName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

}  // namespace splitta::testing
