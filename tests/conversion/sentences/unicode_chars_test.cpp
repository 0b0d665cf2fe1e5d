// SPDX-License-Identifier: GPL-3.0-or-later
// The lenient division of UTF-8 into characters, and the roles characters play.
#include "conversion/sentences/unicode_chars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conversion/sentences/text_scan.h"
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

std::string Utf8Of(char32_t code_point) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  const auto continuation = [&](unsigned shift) {
    return byte(0x80 | ((code_point >> shift) & 0x3F));
  };
  if (code_point < 0x800) return {byte(0xC0 | code_point >> 6), continuation(0)};
  if (code_point < 0x10000) {
    return {byte(0xE0 | code_point >> 12), continuation(6), continuation(0)};
  }
  return {byte(0xF0 | code_point >> 18), continuation(12), continuation(6), continuation(0)};
}

// The copy of plain text stops at the characters outside ASCII whose roles may end a sentence
// or open a list item, and of two and three bytes at no others: the tables it looks at, made
// once from the characters of the categories that may be terminators, against each
// character's own role.
TEST(DecidingChars, AreTheCharactersThatEndSentencesOrOpenListItems) {
  const TDecidingChars& deciding = TDecidingChars::Get();
  unsigned found = 0;
  for (char32_t c = 0x80; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string bytes = Utf8Of(c);
    const TCharRole role = RoleOf(c);
    const bool decides = IsTerminator(role) || role == TCharRole::kBullet;
    const std::size_t plain = deciding.PlainLength(bytes.data(), bytes.data() + bytes.size());
    // Characters of four bytes are told apart by their block of 4096: the copy may stop at
    // more of them than decide.
    if (decides || bytes.size() < 4) {
      ASSERT_EQ(plain, decides ? 0 : bytes.size()) << "U+" << std::hex << std::uint32_t{c};
    }
    if (decides) {
      ++found;
      EXPECT_GE(static_cast<unsigned char>(bytes[0]), deciding.LowestLead());
    }
  }
  // The terminators of many scripts, the ellipsis and the bullets.
  EXPECT_GT(found, 100u);
}

}  // namespace
}  // namespace splitta::conversion::sentences
