// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/split_at_dots.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/byte_diff.h"
#include "tests/support/kernel_test.h"
#include "tests/support/reference_split.h"
#include "tests/support/test_cases.h"

namespace splitta::conversion {
namespace {

using splitta::testing::CaseName;
using splitta::testing::KernelCaseName;
using splitta::testing::KernelsTimes;
using splitta::testing::Repeat;

using namespace std::string_literals;
using enum TLineEndStyle;

// Checks SplitAtDots against results written out by hand, and checks the reference model against
// the same results, since the random tests rely on that model. The rule under test puts a line
// break after each full stop and before each run of dollar signs that does not open the text. The
// later tests add a style provider and a progress hook: the hook runs before every thousandth
// character, the provider is asked again after it, and so the breaks on either side show where the
// call fell. StyleSwitcher ties the two together through one shared counter.
struct ExampleCase {
  const char* name;
  std::string text;
  std::string linux_result;
  std::string windows_result;
  std::string macos_result;
};

// The two marks act independently: in "a.$b" the full stop and the dollar sign each bring a break,
// giving "a.\n\n$b". In a run only the first dollar sign brings one, so the 21 in
// DollarAfterLongRun get a single break. ZeroAndHighBytes needs the s suffix on its literals,
// because a string built from a plain char pointer would end at the zero byte.
const ExampleCase kExamples[] = {
    {"Empty", "", "", "", ""},
    {"DotBetweenLetters", "a.b", "a.\nb", "a.\r\nb", "a.\rb"},
    {"TwoDots", "..", ".\n.\n", ".\r\n.\r\n", ".\r.\r"},
    {"DollarBetweenLetters", "a$b", "a\n$b", "a\r\n$b", "a\r$b"},
    {"DollarRun", "a$$b", "a\n$$b", "a\r\n$$b", "a\r$$b"},
    {"DollarFirst", "$a", "$a", "$a", "$a"},
    {"OnlyDollars", "$$", "$$", "$$", "$$"},
    {"DotThenDollar", "a.$b", "a.\n\n$b", "a.\r\n\r\n$b", "a.\r\r$b"},
    {"DollarThenDot", "a$.b", "a\n$.\nb", "a\r\n$.\r\nb", "a\r$.\rb"},
    {"DollarFirstThenDot", "$.", "$.\n", "$.\r\n", "$.\r"},
    {"DecimalNumber", "3.14", "3.\n14", "3.\r\n14", "3.\r14"},
    {"LeadCutByDot", "\xC3.", "\xC3.\n", "\xC3.\r\n", "\xC3.\r"},
    {"CutSequencesAtEnd", "\xE2\x82 \xF0\x9F\x98", "\xE2\x82 \xF0\x9F\x98", "\xE2\x82 \xF0\x9F\x98",
     "\xE2\x82 \xF0\x9F\x98"},
    {"ZeroAndHighBytes", "\0.\xF8\xFF$"s, "\0.\n\xF8\xFF\n$"s, "\0.\r\n\xF8\xFF\r\n$"s,
     "\0.\r\xF8\xFF\r$"s},
    {"CrAndLfCopied", "a\r\n.b\n", "a\r\n.\nb\n", "a\r\n.\r\nb\n", "a\r\n.\rb\n"},
    {"MarksAroundCharacters", "\xC3\xA9.$\xE2\x82\xAC", "\xC3\xA9.\n\n$\xE2\x82\xAC",
     "\xC3\xA9.\r\n\r\n$\xE2\x82\xAC", "\xC3\xA9.\r\r$\xE2\x82\xAC"},
    {"BlankStaysAfterDot", "Hi. Yo.", "Hi.\n Yo.\n", "Hi.\r\n Yo.\r\n", "Hi.\r Yo.\r"},
    {"DollarAfterLongRun", Repeat("x", 40) + "$" + Repeat("$", 20) + "y",
     Repeat("x", 40) + "\n" + Repeat("$", 21) + "y",
     Repeat("x", 40) + "\r\n" + Repeat("$", 21) + "y",
     Repeat("x", 40) + "\r" + Repeat("$", 21) + "y"},
};

// Each parameter joins an example with a kernel; the test body reads them through TestCase() and
// Kernel().
class SplitAtDotsExampleTest : public testing::TKernelCaseTest<ExampleCase> {};

TEST_P(SplitAtDotsExampleTest, GivesTheResultOfEachStyle) {
  const ExampleCase& c = TestCase();
  // The pairs hold references to the strings of `c`, which outlives the loop, so no expected text
  // is copied.
  const std::pair<TLineEndStyle, const std::string&> wants[] = {
      {lesLinux, c.linux_result}, {lesWindows, c.windows_result}, {lesMacOS, c.macos_result}};
  for (const auto& [style, want] : wants) {
    // Names the style in a failure message, where the raw control characters could not be read.
    SCOPED_TRACE(LineBreakOf(style) == "\n" ? "LF" : LineBreakOf(style) == "\r" ? "CR" : "CR LF");
    // Both ways of giving the style must agree: a fixed value here, a provider in the next call.
    // The hook is empty in both, so the style cannot change on the way.
    EXPECT_TRUE(testing::SameBytes(want, SplitAtDots(c.text, style, {}, Kernel())));
    EXPECT_TRUE(testing::SameBytes(want, SplitAtDots(
                                             c.text, [style] { return style; }, {}, Kernel())));
    // The model the random tests trust must agree on the same table.
    EXPECT_TRUE(testing::SameBytes(
        want, testing::ReferenceSplitAtDots(c.text, [style] { return style; }, {}).result));
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, SplitAtDotsExampleTest, KernelsTimes(kExamples),
                         KernelCaseName<ExampleCase>);

// A provider and hook pair as the window uses them: the hook may pick another style, which the
// provider then answers. Counts the calls of both.
class StyleSwitcher {
 public:
  // `styles[k]` is in force after k hook calls; the last one stays.
  explicit StyleSwitcher(std::vector<TLineEndStyle> styles) : styles_(std::move(styles)) {}

  // The returned function keeps a pointer to this object, as the one from Hook() does, so the
  // switcher must outlive the split and must not be moved while it runs.
  TLineEndStyleProvider Provider() {
    return [this] {
      ++queries_;
      // The index stops at the last entry: with {lesLinux, lesWindows}, zero hook calls give
      // lesLinux, and one, two or more give lesWindows. The list needs at least one entry, since
      // size() - 1 wraps round on an empty one.
      return styles_[std::min(hooks_, styles_.size() - 1)];
    };
  }
  // The hook only moves the counter. The new style takes effect when the provider is next asked,
  // so a split that kept the old answer after a hook call would show it in its line breaks.
  TProgressHook Hook() {
    return [this] { ++hooks_; };
  }

  std::size_t hooks() const { return hooks_; }
  std::size_t queries() const { return queries_; }

 private:
  std::vector<TLineEndStyle> styles_;
  std::size_t hooks_ = 0;
  std::size_t queries_ = 0;
};

struct HookCountCase {
  const char* name;
  std::string text;
  std::size_t want_hooks;
};

// The expected count is the number of characters divided by 1000, rounded down. A complete UTF-8
// sequence is one character, and each byte of a broken one counts by itself: 1000 copies of the
// cut pair E2 82 are 2000 characters, hence two calls. One unit of Mixed7000 holds seven
// characters, the last a stray 80, so 1000 units give seven calls.
const HookCountCase kHookCountCases[] = {
    {"Empty", "", 0},
    {"Ascii999", Repeat("a", 999), 0},
    {"Ascii1000", Repeat("a", 1000), 1},
    {"Ascii1999", Repeat(".", 1999), 1},
    {"Ascii2500", Repeat("ab$.", 625), 2},
    {"TwoByte1000", Repeat("\xC3\xA9", 1000), 1},
    {"TwoByte999", Repeat("\xC3\xA9", 999), 0},
    {"FourByte999AndOne", Repeat("\xF0\x9F\x98\x80", 999) + ".", 1},
    {"CutThreeByteCountsPerByte", Repeat("\xE2\x82", 1000), 2},
    {"StrayContinuations3000", Repeat("\x80", 3000), 3},
    {"Mixed7000", Repeat("a\xC3\xA9.\xE2\x82\xAC$\xF0\x9F\x98\x80\x80", 1000), 7},
};

class SplitAtDotsHookCountTest : public ::testing::TestWithParam<HookCountCase> {};

TEST_P(SplitAtDotsHookCountTest, CallsTheHookOncePerThousandCharacters) {
  const HookCountCase& c = GetParam();
  // With a single style in the list the hook changes nothing, so the result can be compared with
  // that of the fixed style below.
  StyleSwitcher switcher({lesLinux});
  const std::string result = SplitAtDots(c.text, switcher.Provider(), switcher.Hook());
  EXPECT_EQ(switcher.hooks(), c.want_hooks);
  // Asked once at the start and once after each hook call.
  EXPECT_EQ(switcher.queries(), c.want_hooks + 1);
  // Stopping for the hook must not lose, repeat or alter a byte.
  EXPECT_TRUE(testing::SameBytes(SplitAtDots(c.text, lesLinux), result));

  // The model that the random tests trust calls it before positions 1000, 2000, ...
  std::vector<std::size_t> want_positions;
  for (std::size_t k = 1; k <= c.want_hooks; ++k) want_positions.push_back(1000 * k);
  EXPECT_EQ(testing::ReferenceSplitAtDots(c.text, [] { return lesLinux; }, {}).hook_positions,
            want_positions);
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitAtDotsHookCountTest, ::testing::ValuesIn(kHookCountCases),
                         CaseName<HookCountCase>);

// The style changes in the hook; the line breaks on either side show where it was called.
struct StyleChangeCase {
  const char* name;
  std::string text;
  std::vector<TLineEndStyle> styles;
  std::string want;
};

// The hook comes before the thousandth character is handled, so that character already gets the
// new style. In DotsAcrossTwoHooks, stops 1 to 999 get LF, 1000 to 1999 get CR LF and 2000 to 2500
// get CR, which makes 999, 1000 and 501 breaks. In ShorterBreakAfterHook the call falls between a
// stop at 999 and the dollar sign at 1000, so that one pair has a CR LF followed by an LF.
const StyleChangeCase kStyleChangeCases[] = {
    {"DotsAroundFirstHook",
     Repeat(".", 1001),
     {lesLinux, lesWindows},
     Repeat(".\n", 999) + Repeat(".\r\n", 2)},
    {"DotsAcrossTwoHooks",
     Repeat(".", 2500),
     {lesLinux, lesWindows, lesMacOS},
     Repeat(".\n", 999) + Repeat(".\r\n", 1000) + Repeat(".\r", 501)},
    {"DollarAtHookPositionGetsNewStyle",
     Repeat("a", 999) + "$b",
     {lesLinux, lesWindows},
     Repeat("a", 999) + "\r\n$b"},
    {"DollarBeforeHookPositionKeepsOldStyle",
     Repeat("a", 998) + "$bc",
     {lesLinux, lesWindows},
     Repeat("a", 998) + "\n$bc"},
    {"DollarRunAcrossHookPosition",
     Repeat("a", 998) + "$$b",
     {lesLinux, lesWindows},
     Repeat("a", 998) + "\n$$b"},
    {"DollarRunStartingAtHookPosition",
     Repeat("a", 999) + "$$b",
     {lesMacOS, lesLinux},
     Repeat("a", 999) + "\n$$b"},
    {"TwoByteCharactersCountAsOne",
     Repeat("\xC3\xA9", 998) + "..",
     {lesLinux, lesWindows},
     Repeat("\xC3\xA9", 998) + ".\n.\r\n"},
    {"FourByteCharactersCountAsOne",
     Repeat("\xF0\x9F\x98\x80", 999) + "$",
     {lesLinux, lesMacOS},
     Repeat("\xF0\x9F\x98\x80", 999) + "\r$"},
    // A longer line break after the hook: the result must grow past its first size.
    {"LongerBreakAfterHook",
     Repeat(".", 5000),
     {lesMacOS, lesWindows},
     Repeat(".\r", 999) + Repeat(".\r\n", 4001)},
    {"ShorterBreakAfterHook",
     Repeat(".$", 1500),
     {lesWindows, lesLinux},
     Repeat(".\r\n\r\n$", 499) + ".\r\n\n$" + Repeat(".\n\n$", 1000)},
    {"LongerBreakAtLastHook",
     Repeat("a.", 1000),
     {lesLinux, lesLinux, lesWindows},
     Repeat("a.\n", 999) + "a.\r\n"},
};

class SplitAtDotsStyleChangeTest : public testing::TKernelCaseTest<StyleChangeCase> {};

TEST_P(SplitAtDotsStyleChangeTest, BreaksAfterTheHookUseTheNewStyle) {
  const StyleChangeCase& c = TestCase();
  StyleSwitcher switcher(c.styles);
  EXPECT_TRUE(testing::SameBytes(
      c.want, SplitAtDots(c.text, switcher.Provider(), switcher.Hook(), Kernel())));

  // The model needs a switcher of its own: the first has already counted its hook calls and would
  // start the model in a later style.
  StyleSwitcher model_switcher(c.styles);
  EXPECT_TRUE(testing::SameBytes(
      c.want,
      testing::ReferenceSplitAtDots(c.text, model_switcher.Provider(), model_switcher.Hook())
          .result));
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitAtDotsStyleChangeTest, KernelsTimes(kStyleChangeCases),
                         KernelCaseName<StyleChangeCase>);

// The text has 4000 characters, enough for four hook calls. The count of exactly two shows that
// the split ended with the exception and did not call the hook again.
TEST(SplitAtDotsTest, HookFailurePassesThrough) {
  std::size_t hooks = 0;
  const auto failing_hook = [&hooks] {
    if (++hooks == 2) throw std::runtime_error("stop");
  };
  EXPECT_THROW(SplitAtDots(Repeat("a.", 2000), lesLinux, failing_hook), std::runtime_error);
  EXPECT_EQ(hooks, 2u);
}

// Several megabytes, so that the result is large enough for huge pages, with a longer line
// break chosen half-way so that the large result grows once.
class SplitAtDotsLargeTest : public testing::TKernelTest {};

TEST_P(SplitAtDotsLargeTest, LargeTextWithStyleChangeMatchesTheModel) {
  // One unit is 19 bytes and 16 characters, so the text has 315,789 units and 5,052,624
  // characters, enough for 5052 hook calls.
  const std::string unit = "Ab. $c$$ \xC3\xA9.\xE2\x82\xAC x$.";
  const std::string text = Repeat(unit, 6'000'000 / unit.size());
  const std::size_t switch_after = 2000;
  // Entries 0 to 1999 are LF and entry 2000 is CR LF, so the longer break comes into force with
  // the 2000th hook call.
  std::vector<TLineEndStyle> styles(switch_after, lesLinux);
  styles.push_back(lesWindows);

  StyleSwitcher switcher(styles);
  const std::string result = SplitAtDots(text, switcher.Provider(), switcher.Hook(), Kernel());
  StyleSwitcher model_switcher(styles);
  const testing::TReferenceSplit model =
      testing::ReferenceSplitAtDots(text, model_switcher.Provider(), model_switcher.Hook());

  EXPECT_TRUE(testing::SameBytes(model.result, result));
  EXPECT_EQ(switcher.hooks(), model.hook_positions.size());
  // Guards the test itself: with a shorter text the switch would never be reached, and the
  // comparison would pass without the result having to grow.
  EXPECT_GT(switcher.hooks(), switch_after);
}

INSTANTIATE_TEST_SUITE_P(Kernels, SplitAtDotsLargeTest, testing::AllKernels(),
                         testing::KernelParamName);

}  // namespace
}  // namespace splitta::conversion
