// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel table: which kernels a build has, which one is best, what SPLITTA_KERNEL asks for,
// and the rule for a text split in pieces.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"
#include "tests/support/test_cases.h"

namespace splitta::conversion {
namespace {

// Checks how a conversion kernel is picked, and the rule that lets a text be split piece by piece.
// BuiltKernels is the shared base: its order is pinned first, then BestKernel is held to the last
// supported entry, and KernelFromEnvironment to that same choice or to a named kernel. The
// environment tests hold a TKernelVariable while they call, so that each setting is undone before
// the next one. The piece tests stand apart and use just kSplitRule.
std::vector<std::string_view> BuiltNames() {
  std::vector<std::string_view> names;
  for (const TKernel* kernel : BuiltKernels()) names.push_back(kernel->name);
  return names;
}

TEST(KernelTableTest, ScalarFirstThenTheKernelsOfTheArchitecture) {
#if defined(__x86_64__)
  const std::vector<std::string_view> want = {"scalar", "sse2", "ssse3", "avx2", "avx512"};
#elif defined(__aarch64__)
  const std::vector<std::string_view> want = {"scalar", "neon"};
#else
  const std::vector<std::string_view> want = {"scalar"};
#endif
  // Order counts as well as content, because the best kernel is defined by its position in this
  // list.
  EXPECT_EQ(BuiltNames(), want);
  // Kernels are compared by address here and below: each is expected to be one shared object, not
  // a copy.
  EXPECT_EQ(&ScalarKernel(), BuiltKernels().front());
  EXPECT_TRUE(ScalarKernel().supported());
#if defined(__x86_64__)
  EXPECT_TRUE(BuiltKernels()[1]->supported()) << "SSE2 is part of every x86-64 processor";
#endif
}

// Later supported entries overwrite earlier ones. Where avx512 is built but the processor lacks
// it, avx2 is wanted if that one runs.
TEST(KernelTableTest, BestIsTheLastOneThisProcessorRuns) {
  const TKernel* want = nullptr;
  for (const TKernel* kernel : BuiltKernels()) {
    if (kernel->supported()) want = kernel;
  }
  EXPECT_EQ(&BestKernel(), want);
}

// Sets SPLITTA_KERNEL (or unsets it, for nullopt) while it lives, then restores it.
class TKernelVariable {
 public:
  explicit TKernelVariable(std::optional<std::string> value) {
    // The old value is copied at once, since the pointer from getenv may stop being valid when the
    // variable is changed.
    if (const char* old = ::getenv(kName)) old_ = old;
    if (value) {
      ::setenv(kName, value->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  ~TKernelVariable() {
    if (old_) {
      ::setenv(kName, old_->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  // A copy would restore the variable a second time, possibly after another setting had been made.
  TKernelVariable(const TKernelVariable&) = delete;
  TKernelVariable& operator=(const TKernelVariable&) = delete;

 private:
  static constexpr const char* kName = "SPLITTA_KERNEL";
  // Empty means the variable was not set, which differs from being set to an empty string; the
  // destructor needs to tell the two apart.
  std::optional<std::string> old_;
};

TEST(KernelFromEnvironmentTest, UnsetOrEmptyGivesTheBest) {
  for (const std::optional<std::string>& value : {std::optional<std::string>{}, {""}}) {
    // Declared inside the loop, so the previous value is back before the next round begins.
    const TKernelVariable variable(value);
    std::string problem;
    EXPECT_EQ(KernelFromEnvironment(problem), &BestKernel());
    EXPECT_EQ(problem, "");
  }
}

TEST(KernelFromEnvironmentTest, EveryBuiltKernelByItsName) {
  for (const TKernel* kernel : BuiltKernels()) {
    const TKernelVariable variable(std::string(kernel->name));
    std::string problem;
    const TKernel* const chosen = KernelFromEnvironment(problem);
    if (kernel->supported()) {
      EXPECT_EQ(chosen, kernel) << kernel->name;
      EXPECT_EQ(problem, "");
    } else {
      // A kernel asked for by name but not runnable gives null and a message, with no quiet fall
      // back to another one.
      EXPECT_EQ(chosen, nullptr) << kernel->name;
      EXPECT_EQ(problem, "SPLITTA_KERNEL: this processor cannot run the " +
                             std::string(kernel->name) + " kernel");
    }
  }
}

TEST(KernelFromEnvironmentTest, UnknownNamesAndNamesOfOtherArchitectures) {
  // The message lists the names of all architectures, not just those in this build, so the text is
  // the same everywhere.
  const std::string known = "(scalar, sse2, ssse3, avx2, avx512 or neon)";
  // Near misses: names are matched whole, with case and spaces counting, and "avx" is not taken as
  // short for "avx2".
  for (const std::string name : {"fast", "SSE2", " avx2", "avx"}) {
    const TKernelVariable variable(name);
    std::string problem;
    EXPECT_EQ(KernelFromEnvironment(problem), nullptr) << name;
    EXPECT_EQ(problem, "SPLITTA_KERNEL: unknown kernel '" + name + "' " + known);
  }
  for (const std::string name : {"scalar", "sse2", "ssse3", "avx2", "avx512", "neon"}) {
    const std::vector<std::string_view> built = BuiltNames();
    // Leaves just the names foreign to this build: neon on x86-64, the four x86 names on AArch64.
    if (std::find(built.begin(), built.end(), name) != built.end()) continue;
    const TKernelVariable variable(name);
    std::string problem;
    EXPECT_EQ(KernelFromEnvironment(problem), nullptr) << name;
    EXPECT_TRUE(problem.starts_with("SPLITTA_KERNEL: the " + name +
                                    " kernel is not built for this processor architecture"))
        << problem;
  }
}

// The state a piece of raw text leaves and the break its first joined byte gets, which lets
// the command line split its blocks each on its own.
struct PieceCase {
  const char* name;
  std::string raw;
  // The state handed over by the piece before; true also stands for the start of a text.
  bool in_dollar_run;
  bool want_break_before;
  bool want_run_after;
};

// Traced through "a$\r\n" from false: "a" leaves no run, "$" starts one and the line ends do not
// touch it, so the state after is true. A piece without any joined byte hands on the state it was
// given and asks for no break.
const PieceCase kPieceCases[] = {
    {"DollarAfterPlainByte", "$a", false, true, false},
    {"DollarContinuingARun", "$a", true, false, false},
    {"LineEndsBeforeDollar", "\r\n$", false, true, true},
    {"DotFirst", ".$", false, false, true},
    {"PlainFirst", "a$", false, false, true},
    {"LineEndAfterDollar", "a$\r\n", false, false, true},
    {"OnlyLineEndsKeepARun", "\r\n\r", true, false, true},
    {"OnlyLineEndsKeepNoRun", "\n", false, false, false},
    {"Empty", "", true, false, true},
};

class PieceRuleTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PieceRuleTest, BreakBeforeAndStateAfter) {
  const PieceCase& c = GetParam();
  EXPECT_EQ(kSplitRule.PieceBreaksBefore(c.raw, c.in_dollar_run), c.want_break_before);
  EXPECT_EQ(kSplitRule.InRunAfterPiece(c.raw, c.in_dollar_run), c.want_run_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, PieceRuleTest, ::testing::ValuesIn(kPieceCases),
                         testing::CaseName<PieceCase>);

}  // namespace
}  // namespace splitta::conversion
