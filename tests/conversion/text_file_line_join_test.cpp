// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "conversion/line_join.h"
#include "tests/support/byte_diff.h"
#include "tests/support/kernel_test.h"

namespace splitta::conversion {
namespace {

using splitta::testing::SameBytes;

// The plain byte-by-byte rule the fast scan must match.
std::string ReferenceJoin(std::string_view text) {
  std::string joined;
  for (const char byte : text) {
    // Both bytes are dropped wherever they stand, alone or in any order, so the rule needs no
    // notion of a pair.
    if (byte != '\r' && byte != '\n') joined += byte;
  }
  return joined;
}

// Takes a copy because DropLineBreaks moves the kept bytes together in place and returns their
// number; what lies behind them has to be cut off. "ab\r\ncd\r\n" has 8 bytes, the call returns 4,
// and "abcd" remains.
std::string Join(std::string text, const TKernel& kernel) {
  text.resize(DropLineBreaks(text.data(), text.size(), kernel));
  return text;
}

struct JoinCase {
  const char* name;
  std::string input;
  std::string want;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const JoinCase& test_case, std::ostream* out) { *out << test_case.name; }

// Texts with zero bytes state their length, since a plain literal would end at the first one: 9
// bytes go in, and 7 remain without CR and LF. That literal is split after \x1a because a hex
// escape would swallow the "b". NearbyBytesStay holds neighbours of CR and LF and, as \x8d and
// \x8a, the same two with the high bit set.
const JoinCase kJoinCases[] = {
    {"Empty", "", ""},
    {"NoBreaks", "abc def.", "abc def."},
    {"CrLf", "ab\r\ncd\r\n", "abcd"},
    {"LoneLf", "ab\ncd\n", "abcd"},
    {"LoneCr", "ab\rcd\r", "abcd"},
    {"LfCr", "ab\n\rcd", "abcd"},
    {"OnlyBreaks", "\r\n\r\n\n\r\r", ""},
    {"LeadingBreaks", "\n\r\nab", "ab"},
    {"CtrlZAndZeroBytesStay",
     std::string("a\x1a"
                 "b\0c\r\nd\0",
                 9),
     std::string("a\x1a"
                 "b\0cd\0",
                 7)},
    {"NearbyBytesStay", "\x0b\x0c\x0e\x09\x8d\x8a", "\x0b\x0c\x0e\x09\x8d\x8a"},
    // Breaks on and next to the edges of the 16- and 64-byte steps of the scan.
    {"BreakAtByte15", std::string(15, 'x') + "\n" + std::string(20, 'y'),
     std::string(15, 'x') + std::string(20, 'y')},
    {"BreakAtByte16", std::string(16, 'x') + "\r" + std::string(20, 'y'),
     std::string(16, 'x') + std::string(20, 'y')},
    {"BreakAtByte63", std::string(63, 'x') + "\n" + std::string(70, 'y'),
     std::string(63, 'x') + std::string(70, 'y')},
    {"BreakAtByte64", std::string(64, 'x') + "\n" + std::string(70, 'y'),
     std::string(64, 'x') + std::string(70, 'y')},
    {"BreakInLastWordOfBlock", std::string(127, 'x') + "\r\n", std::string(127, 'x')},
    {"LongRunAfterBreak", "\n" + std::string(200, 'z'), std::string(200, 'z')},
};

// Each row runs with each kernel; TestCase() and Kernel() give the two halves of the pair.
class DropLineBreaksTest : public testing::TKernelCaseTest<JoinCase> {};

TEST_P(DropLineBreaksTest, JoinsLines) {
  EXPECT_TRUE(SameBytes(TestCase().want, Join(TestCase().input, Kernel())));
}

INSTANTIATE_TEST_SUITE_P(Cases, DropLineBreaksTest, testing::KernelsTimes(kJoinCases),
                         testing::KernelCaseName<JoinCase>);

// Random texts of every length up to a few 64-byte steps, at every alignment, with break
// densities from none to mostly breaks, against the byte-by-byte rule.
class DropLineBreaksDifferentialTest : public testing::TKernelTest {};

TEST_P(DropLineBreaksDifferentialTest, MatchesByteByByteRule) {
  // The seed is fixed, so a failing length, offset and density can be met again in the next run.
  std::mt19937 random(20240611);
  // The two line breaks must stay last: 6 + random() % 2 picks one of them, and random() % 6 one
  // of the six other bytes.
  constexpr char kAlphabet[] = {'a', '.', '$', '\0', '\x1a', '\xff', '\r', '\n'};
  // Chances in eight that a byte is a line break: 0 gives none at all, 7 about 87 percent.
  for (const unsigned breaks_in_eight : {0u, 1u, 4u, 7u}) {
    for (std::size_t length = 0; length <= 300; ++length) {
      for (std::size_t offset = 0; offset < 4; ++offset) {
        // '#' is not in the alphabet, so a text byte written in front of the text cannot go
        // unnoticed.
        std::string buffer(offset + length, '#');
        for (std::size_t i = offset; i < buffer.size(); ++i) {
          const bool line_break = random() % 8 < breaks_in_eight;
          buffer[i] = line_break ? kAlphabet[6 + random() % 2] : kAlphabet[random() % 6];
        }
        const std::string_view text = std::string_view(buffer).substr(offset);
        // Has to come before DropLineBreaks, which rewrites the very buffer that text looks into.
        const std::string want = ReferenceJoin(text);
        const std::size_t kept = DropLineBreaks(buffer.data() + offset, length, Kernel());
        ASSERT_TRUE(SameBytes(want, std::string_view(buffer.data() + offset, kept)))
            << "length " << length << ", offset " << offset << ", breaks " << breaks_in_eight
            << "/8";
        ASSERT_EQ(buffer.substr(0, offset), std::string(offset, '#')) << "wrote before the text";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, DropLineBreaksDifferentialTest, testing::AllKernels(),
                         testing::KernelParamName);

}  // namespace
}  // namespace splitta::conversion
