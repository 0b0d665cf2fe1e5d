// SPDX-License-Identifier: GPL-3.0-or-later
// The fast engine against the plain model, on random texts; every kernel also for a variant of
// the rule, which its description alone must carry to the kernel.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion/dot_split_stream.h"
#include "conversion/split_at_dots.h"
#include "tests/conversion/kernels/variant_rule/variant_rule_kernels.h"
#include "tests/support/byte_diff.h"
#include "tests/support/exact_bytes.h"
#include "tests/support/kernel_test.h"
#include "tests/support/random_text.h"
#include "tests/support/reference_split.h"

namespace splitta::conversion {
namespace {

using enum TLineEndStyle;
// Compares SplitAtDots and TDotSplitStream with the reference model, byte for byte, on random and
// hand-picked input. Whole texts run with a style that depends on the number of hook calls, so a
// call at the wrong place shows in the output. Streams get the same input cut into blocks, and
// their joined output must equal the model's split of the text with its line ends removed. The
// model takes its rule from the kernel under test, which lets the same tests serve both rules.
constexpr TLineEndStyle kStyles[] = {lesLinux, lesWindows, lesMacOS};

// Both ends are included, and `low` must not be greater than `high`.
std::size_t RandomSize(std::mt19937& random, std::size_t low, std::size_t high) {
  return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

// Styles that change at every hook call, following a fixed random schedule, so that the line
// breaks on either side of each call show where it was made.
class ScheduledStyles {
 public:
  explicit ScheduledStyles(std::mt19937& random) {
    std::size_t current = RandomSize(random, 0, 2);
    for (int k = 0; k < 7; ++k) {
      schedule_.push_back(kStyles[current]);
      // Adding 1 or 2 modulo 3 reaches either of the other two styles: from 2, a step of 1 gives 0
      // and a step of 2 gives 1.
      current = (current + RandomSize(random, 1, 2)) % 3;  // never the same twice in a row
    }
  }

  TLineEndStyleProvider Provider() {
    return [this] {
      ++queries_;
      // The modulo lets seven entries serve any number of hook calls: after nine calls, entry 2 is
      // in force.
      return schedule_[hooks_ % schedule_.size()];
    };
  }
  TProgressHook Hook() {
    return [this] { ++hooks_; };
  }
  std::size_t hooks() const { return hooks_; }
  std::size_t queries() const { return queries_; }

 private:
  std::vector<TLineEndStyle> schedule_;
  std::size_t hooks_ = 0;
  std::size_t queries_ = 0;
};

class SplitDifferentialTest : public testing::TKernelTest {};

TEST_P(SplitDifferentialTest, RandomTextsMatchTheModel) {
  std::mt19937 random(977);
  for (int round = 0; round < 3000; ++round) {
    // Every fourth text is long enough for hook calls.
    const std::size_t size =
        round % 4 == 0 ? RandomSize(random, 1000, 7000) : RandomSize(random, 0, 300);
    const std::string text = testing::RandomText(random, size);
    ScheduledStyles styles(random);
    // The copy must be made before the split runs, while the counters are still zero. Both sides
    // then follow the same schedule, each with its own count.
    ScheduledStyles model_styles = styles;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(size) + " bytes");

    const std::string result =
        SplitAtDots(testing::TExactBytes(text).View(), styles.Provider(), styles.Hook(), Kernel());
    const testing::TReferenceSplit model = testing::ReferenceSplitAtDots(
        text, model_styles.Provider(), model_styles.Hook(), Kernel().rule);

    ASSERT_TRUE(testing::SameBytes(model.result, result));
    ASSERT_EQ(styles.hooks(), model.hook_positions.size());
    ASSERT_EQ(styles.queries(), styles.hooks() + 1);
    // The kernel counts from the text alone, with no style given, and must arrive at the number of
    // styles the model read during its split.
    ASSERT_EQ(Kernel().count_line_breaks(text.data(), text.data() + text.size()),
              model.styles_read.size());
  }
}

// Feeds `blocks` one by one, each into a buffer of exactly the documented size, so that the
// address sanitizer sees any write past it.
std::string FeedBlocks(const TKernel& kernel, TLineEndStyle style,
                       const std::vector<std::string>& blocks) {
  // One stream takes all the blocks, because what it remembers between calls is under test:
  // whether the last byte kept was a dollar sign decides if the next block may open with a break.
  TDotSplitStream stream(style, kernel);
  std::string output;
  for (const std::string& block : blocks) {
    const std::size_t room = stream.MaxOutputSize(block.size());
    const auto buffer = std::make_unique<char[]>(room);
    const std::size_t written = stream.Feed(testing::TExactBytes(block).View(), buffer.get());
    EXPECT_LE(written, room);
    // Nothing is called after the last Feed, so the stream must have written everything by then; a
    // byte held back would be missing from the comparison.
    output.append(buffer.get(), written);
  }
  return output;
}

// Line ends are removed before the split, not after. "a$\r\n$b" first becomes "a$$b" and then
// "a\n$$b", with one break for the joined run; the other order would treat the dollar signs as two
// runs and also strip the new breaks.
std::string ModelOfJoined(TLineEndStyle style, std::string_view raw,
                          const TSplitRule& rule = kSplitRule) {
  return testing::ReferenceSplitAtDots(
             testing::WithoutLineEnds(raw, rule), [style] { return style; }, {}, rule)
      .result;
}

struct StreamCase {
  const char* name;
  std::vector<std::string> blocks;
  std::string want;  // with LF line breaks
};

// Line ends in the input vanish without ending a run or counting as the start of the text: "$a"
// after a block of only CR LF still gets no break before its dollar sign. Empty blocks must leave
// the remembered state as it was.
const StreamCase kStreamCases[] = {
    {"DollarRunAcrossLineEnd", {"a$", "\r\n", "$b"}, "a\n$$b"},
    {"DollarRunAcrossLineEndInOneBlock", {"a$\r\n$b"}, "a\n$$b"},
    {"FirstJoinedByteIsDollar", {"\r\n", "$a"}, "$a"},
    {"OnlyLineEnds", {"\r\n\r", "\n", "\r"}, ""},
    {"DotAtBlockEnd", {"a.", "b"}, "a.\nb"},
    {"DollarAfterDotAcrossBlocks", {"a.", "\r\n$"}, "a.\n\n$"},
    {"CharacterCutByBlocks", {"\xE2", "\x82", "\xAC."}, "\xE2\x82\xAC.\n"},
    {"EmptyBlocks", {"", "a$", "", "$."}, "a\n$$.\n"},
    {"LongBlock",
     {std::string(40, 'x') + "\r\n" + std::string(40, 'y') + ".$"},
     std::string(40, 'x') + std::string(40, 'y') + ".\n\n$"},
};

class DotSplitStreamTest : public testing::TKernelCaseTest<StreamCase> {};

TEST_P(DotSplitStreamTest, JoinsAndSplits) {
  EXPECT_TRUE(
      testing::SameBytes(TestCase().want, FeedBlocks(Kernel(), lesLinux, TestCase().blocks)));
}

INSTANTIATE_TEST_SUITE_P(Blocks, DotSplitStreamTest, testing::KernelsTimes(kStreamCases),
                         testing::KernelCaseName<StreamCase>);

class DotSplitStreamDifferentialTest : public testing::TKernelTest {};

TEST_P(DotSplitStreamDifferentialTest, EveryTwoCutsOfATrickyInput) {
  // These 28 bytes put line ends between dollar signs, after full stops and next to characters of
  // three and four bytes. With 29 places for a cut there are 435 pairs for each style, including
  // equal cuts, which make the middle block empty, and cuts at either end.
  const std::string raw = "a$\r\n$b.\xE2\x82\xAC\r\r\n$$.\r\n$\xF0\x9F\x98\x80\n.!\n$";
  for (const TLineEndStyle style : kStyles) {
    const std::string want = ModelOfJoined(style, raw, Kernel().rule);
    for (std::size_t first = 0; first <= raw.size(); ++first) {
      for (std::size_t second = first; second <= raw.size(); ++second) {
        const std::vector<std::string> blocks = {
            raw.substr(0, first), raw.substr(first, second - first), raw.substr(second)};
        ASSERT_TRUE(testing::SameBytes(want, FeedBlocks(Kernel(), style, blocks)))
            << "cuts at " << first << " and " << second;
      }
    }
  }
}

TEST_P(DotSplitStreamDifferentialTest, RandomBlocksMatchTheModelOfTheJoinedText) {
  std::mt19937 random(4242);
  for (int round = 0; round < 1500; ++round) {
    const std::size_t size =
        round % 10 == 0 ? RandomSize(random, 300, 3000) : RandomSize(random, 0, 300);
    const std::string raw = testing::RandomText(random, size);
    // Mostly tiny blocks, so that runs, pairs and characters are cut everywhere.
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < raw.size();) {
      const std::size_t kind = RandomSize(random, 0, 9);
      // Of ten equally likely kinds, five give 1 to 4 bytes, four give 5 to 40 and one gives 41 to
      // 300. The length is at least 1, so the loop always advances; substr shortens the last block
      // to what is left.
      const std::size_t length = kind < 5   ? RandomSize(random, 1, 4)
                                 : kind < 9 ? RandomSize(random, 5, 40)
                                            : RandomSize(random, 41, 300);
      blocks.push_back(raw.substr(at, length));
      at += length;
    }
    for (const TLineEndStyle style : kStyles) {
      ASSERT_TRUE(testing::SameBytes(ModelOfJoined(style, raw, Kernel().rule),
                                     FeedBlocks(Kernel(), style, blocks)))
          << "round " << round << ", style " << static_cast<int>(style);
    }
  }
}

// A block of full stops is the worst case: it fills the documented room exactly.
TEST_P(DotSplitStreamDifferentialTest, FullStopsFillTheDocumentedRoom) {
  for (const TLineEndStyle style : kStyles) {
    // The sizes 15, 16 and 17 lie on both sides of a sixteen-byte step, where a kernel working in
    // such steps passes from whole steps to a remainder.
    for (const std::size_t size : {1u, 15u, 16u, 17u, 100u}) {
      TDotSplitStream stream(style, Kernel());
      const std::string block(size, '.');
      const std::size_t room = stream.MaxOutputSize(size);
      const auto buffer = std::make_unique<char[]>(room);
      EXPECT_EQ(stream.Feed(block, buffer.get()), room) << size << " bytes";
      // Each stop writes itself and one line break: 17 stops with CR LF need 17 * 3 = 51 bytes.
      EXPECT_EQ(room, size * (1 + LineBreakOf(style).size()));
    }
  }
}

// These suites can run with both rules because their expected results are worked out from the
// kernel's rule or, for full stops, from the length of the line break. The hand-written stream
// cases above hold results for one rule only.
INSTANTIATE_TEST_SUITE_P(Kernels, SplitDifferentialTest, testing::BothRulesKernels(),
                         testing::KernelParamName);
INSTANTIATE_TEST_SUITE_P(Kernels, DotSplitStreamDifferentialTest, testing::BothRulesKernels(),
                         testing::KernelParamName);

}  // namespace
}  // namespace splitta::conversion
