// SPDX-License-Identifier: GPL-3.0-or-later
// The lenient division of UTF-8 into characters, and the roles characters play.
#include "conversion/sentences/unicode_chars.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_cases.h"

namespace splitta::conversion::sentences {
namespace {

struct TCharCase {
  std::string name;
  std::string bytes;
  bool more_may_follow;
  char32_t code_point;
  std::size_t length;
};

class CharDivision : public ::testing::TestWithParam<TCharCase> {};

TEST_P(CharDivision, TakesWhatIsValidAndOneByteOfWhatIsNot) {
  const std::string& bytes = GetParam().bytes;
  const TChar c = CharAt(bytes.data(), bytes.data() + bytes.size(), GetParam().more_may_follow);
  EXPECT_EQ(c.code_point, GetParam().code_point);
  EXPECT_EQ(c.length, GetParam().length);
}

const TCharCase kCharCases[] = {
    {"ascii", "a", false, U'a', 1},
    {"two_bytes", "\xc3\xbc", false, U'\u00fc', 2},
    {"three_bytes", "\xe3\x80\x82", false, U'\u3002', 3},
    {"four_bytes", "\xf0\x9f\x98\x80", false, U'\U0001F600', 4},
    {"cut_may_go_on", "\xe3\x80", true, kNoCodePoint, 0},
    {"cut_at_the_end", "\xe3\x80", false, kNoCodePoint, 1},
    {"stray_continuation", "\x80\x80", false, kNoCodePoint, 1},
    {"overlong", "\xc0\xaf", false, kNoCodePoint, 1},
    {"surrogate", "\xed\xa0\x80", false, kNoCodePoint, 1},
    {"beyond_unicode", "\xf4\x90\x80\x80", false, kNoCodePoint, 1},
    {"lead_then_ascii",
     "\xe3"
     "a",
     true, kNoCodePoint, 1},
};
INSTANTIATE_TEST_SUITE_P(Utf8, CharDivision, ::testing::ValuesIn(kCharCases),
                         testing::CaseName<TCharCase>);

TEST(CharRoles, ComeFromTheUnicodeProperties) {
  using enum TCharRole;
  EXPECT_EQ(RoleOf(U'\u3002'), kWideTerminal);  // 。
  EXPECT_EQ(RoleOf(U'\uFF1F'), kWideTerminal);  // ？
  EXPECT_EQ(RoleOf(U'\u0964'), kTerminal);      // । Devanagari danda
  EXPECT_EQ(RoleOf(U'\u061F'), kTerminal);      // ؟ Arabic question mark
  EXPECT_EQ(RoleOf(U'\u2024'), kStop);          // one dot leader
  EXPECT_EQ(RoleOf(U'\u2026'), kEllipsis);
  EXPECT_EQ(RoleOf(U'\u201D'), kClose);  // ”
  EXPECT_EQ(RoleOf(U'\u00BB'), kClose);  // »
  EXPECT_EQ(RoleOf(U'\u201C'), kQuote);  // “
  EXPECT_EQ(RoleOf(U'\u300C'), kOpen);   // 「
  EXPECT_EQ(RoleOf(U'\u00C9'), kUpper);  // É
  EXPECT_EQ(RoleOf(U'\u03B1'), kLower);  // α
  EXPECT_EQ(RoleOf(U'\u0663'), kDigit);  // Arabic-Indic three
  EXPECT_EQ(RoleOf(U'\u4E00'), kOther);  // 一
  EXPECT_EQ(RoleOf(U'\u2022'), kBullet);
  EXPECT_EQ(RoleOf(kNoCodePoint), kOther);
  EXPECT_EQ(RoleOf(U'\u00A0'), kOther);  // no-break space is no gap between sentences
}

}  // namespace
}  // namespace splitta::conversion::sentences
