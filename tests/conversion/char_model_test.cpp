// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/char_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/byte_diff.h"
#include "tests/support/exact_bytes.h"
#include "tests/support/random_text.h"
#include "tests/support/reference_split.h"
#include "tests/support/test_cases.h"

namespace splitta::conversion {
namespace {

using splitta::testing::CaseName;
using splitta::testing::Repeat;

using namespace std::string_literals;

// `start` is a byte index into `text`, and `want` is the number of bytes in the character that
// begins there.
struct ByteLengthCase {
  const char* name;
  std::string text;
  std::size_t start;
  std::size_t want;
};

// Length follows the lead byte's bit pattern and the presence of enough continuation bytes, not
// Unicode validity: overlong C0 80 counts two and the surrogate ED A0 80 three. A lead whose
// sequence is cut short counts as one byte alone, so E2 82 z gives 1, not 2. Texts with a zero
// byte need the s suffix, because a plain literal would end at the zero when converted to
// std::string.
const ByteLengthCase kByteLengthCases[] = {
    {"Ascii", "a", 0, 1},
    {"ZeroByte", "\0\x80"s, 0, 1},
    {"StrayContinuation", "\x80\x80", 0, 1},
    {"LastContinuationByte", "\xBF\x80", 0, 1},
    {"TwoBytes", "\xC3\xA9", 0, 2},
    {"TwoBytesOverlongC0", "\xC0\x80", 0, 2},
    {"TwoBytesHighestLead", "\xDF\xBF", 0, 2},
    {"TwoBytesCutByDot", "\xC3.", 0, 1},
    {"TwoBytesCutByEnd", "\xC3", 0, 1},
    {"ThreeBytes", "\xE2\x82\xAC", 0, 3},
    {"ThreeBytesSurrogate", "\xED\xA0\x80", 0, 3},
    {"ThreeBytesCutByEnd", "\xE2\x82", 0, 1},
    {"ThreeBytesCutByAscii", "\xE2\x82z", 0, 1},
    {"ThreeBytesCutByLead", "\xE2\xC3\xA9", 0, 1},
    {"FourBytes", "\xF0\x9F\x98\x80", 0, 4},
    {"FourBytesAboveUnicode", "\xF7\xBF\xBF\xBF", 0, 4},
    {"FourBytesCutByEnd", "\xF0\x9F\x98", 0, 1},
    {"FourBytesCutByZero", "\xF0\x9F\x98\0"s, 0, 1},
    {"F8NeverLeads", "\xF8\x80\x80\x80\x80", 0, 1},
    {"FFNeverLeads", "\xFF\x80", 0, 1},
    {"ExtraContinuationNotTaken", "\xC3\xA9\xA9", 0, 2},
    {"StartAfterAscii", "z\xE2\x82\xAC", 1, 3},
    {"StartAtContinuation", "\xC3\xA9", 1, 1},
    {"LeadAtLastByte", "zz\xF0", 2, 1},
};

class CharByteLengthTest : public ::testing::TestWithParam<ByteLengthCase> {};

// The reference function is held to the same table, so the later tests can use the reference model
// as their yardstick.
TEST_P(CharByteLengthTest, MatchesTheLeadTable) {
  const ByteLengthCase& c = GetParam();
  EXPECT_EQ(CharByteLength(c.text, c.start), c.want);
  EXPECT_EQ(testing::ReferenceCharByteLength(c.text, c.start), c.want);
}

INSTANTIATE_TEST_SUITE_P(Bytes, CharByteLengthTest, ::testing::ValuesIn(kByteLengthCases),
                         CaseName<ByteLengthCase>);

struct CountCase {
  const char* name;
  std::string text;
  std::size_t want;
};

// Each byte of a cut sequence is a character of its own: F0 9F 98 gives 3, and 50 copies give 150,
// since the next F0 cannot complete the one before. The long texts run past the 64-byte blocks of
// the fast count; 130 continuation bytes, for instance, fill two blocks and leave 2 bytes over.
const CountCase kCountCases[] = {
    {"Empty", "", 0},
    {"Ascii", "abc", 3},
    {"ZeroBytes", "\0\0\0"s, 3},
    {"MixedLengths", "a\xC3\xA9z\xE2\x82\xAC\xF0\x9F\x98\x80", 5},
    {"LeadCutByDot", "\xC3.", 2},
    {"ThreeByteCutAtEnd", "z\xE2\x82", 3},
    {"FourByteCutAtEnd", "\xF0\x9F\x98", 3},
    {"StrayContinuations", "\x80\xBF\x80", 3},
    {"F8ToFF", "\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF", 8},
    {"ContinuationAfterComplete", "\xE2\x82\xAC\xAC", 2},
    {"CrAndLf", "\r\n\r", 3},
    {"LongAscii", Repeat("ab.$", 100), 400},
    {"LongTwoByte", Repeat("\xC3\xA9", 100), 100},
    {"LongCutFourByte", Repeat("\xF0\x9F\x98", 50), 150},
    {"LongFourByte", Repeat("\xF0\x9F\x98\x80", 50), 50},
    {"LongAsciiThenThreeByte", Repeat("a", 200) + "\xE2\x82\xAC", 201},
    {"LongContinuations", Repeat("\x80", 130), 130},
};

class CharCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CharCountTest, CountsCharacters) {
  const CountCase& c = GetParam();
  EXPECT_EQ(CharCount(c.text), c.want);
  EXPECT_EQ(testing::ReferenceCharCount(c.text), c.want);
}

INSTANTIATE_TEST_SUITE_P(Texts, CharCountTest, ::testing::ValuesIn(kCountCases),
                         CaseName<CountCase>);

// `position` counts characters from 1, not bytes.
struct CharAtCase {
  const char* name;
  std::string text;
  std::size_t position;
  std::string want;
};

// Position 0 is treated like 1, and a position past the last character gives an empty string. In
// InsideLongText 70 two-byte characters come first, so character 71 starts at byte 140, beyond two
// whole blocks. ZeroByte expects a string holding one zero byte, which is not the same as the
// empty result.
const CharAtCase kCharAtCases[] = {
    {"EmptyAtZero", "", 0, ""},
    {"EmptyAtOne", "", 1, ""},
    {"ZeroGivesFirst", "\xC3\xA9z", 0, "\xC3\xA9"},
    {"OneGivesFirst", "\xC3\xA9z", 1, "\xC3\xA9"},
    {"Second", "\xC3\xA9z", 2, "z"},
    {"PastLast", "\xC3\xA9z", 3, ""},
    {"FarPastLast", "\xC3\xA9z", 1000000, ""},
    {"ContinuationOfCutLead", "\xE2\x82", 2, "\x82"},
    {"AfterFourBytes", "\xF0\x9F\x98\x80!", 2, "!"},
    {"ZeroByte", "a\0b"s, 2, "\0"s},
    {"HighByte", "a\xFE", 2, "\xFE"},
    {"LastOfLongText", Repeat("\xC3\xA9", 100) + "x", 101, "x"},
    {"InsideLongText", Repeat("\xC3\xA9", 70) + "\xF0\x9F\x98\x80" + Repeat("y", 70), 71,
     "\xF0\x9F\x98\x80"},
    {"PastLongText", Repeat("\xC3\xA9", 100) + "x", 102, ""},
};

class CharAtTest : public ::testing::TestWithParam<CharAtCase> {};

// The reference is checked against the same expected bytes, so a mistake in the model cannot hide
// behind an equal mistake in CharAt.
TEST_P(CharAtTest, GivesTheCharacterAtThePosition) {
  const CharAtCase& c = GetParam();
  EXPECT_TRUE(testing::SameBytes(c.want, CharAt(c.text, c.position)));
  EXPECT_TRUE(testing::SameBytes(c.want, testing::ReferenceCharAt(c.text, c.position)));
}

INSTANTIATE_TEST_SUITE_P(Positions, CharAtTest, ::testing::ValuesIn(kCharAtCases),
                         CaseName<CharAtCase>);

// Checks the fast counting against the model: the count, where every character begins (by
// skipping from the start and from other characters) and what CharAt gives.
void ExpectSameDivision(std::string_view whole_text) {
  // Only the first 200 bytes go into the trace, which keeps a failure on a text of thousands of
  // bytes readable.
  SCOPED_TRACE("text " + testing::HexBytes(whole_text.substr(0, 200)));
  const testing::TExactBytes exact(whole_text);
  // A view into `exact`, which therefore has to stay alive for the rest of the function.
  const std::string_view text = exact.View();
  const testing::TReferenceChars chars(text);
  const std::size_t count = chars.Count();
  // Fatal, because the loops and positions below are built on this count.
  ASSERT_EQ(CharCount(text), count);
  // Positions start at 1 while skips start at 0, so skipping position - 1 characters from byte 0
  // must land on the start of that character.
  for (std::size_t position = 1; position <= count; ++position) {
    ASSERT_EQ(SkipChars(text, 0, position - 1), chars.StartOf(position)) << "position " << position;
  }
  // Skipping every character ends at the text's size, and asking for one more stops there too.
  EXPECT_EQ(SkipChars(text, 0, count), text.size());
  EXPECT_EQ(SkipChars(text, 0, count + 1), text.size());
  // Skipping from a character in the middle, by amounts around the block size.
  if (count > 0) {
    // Rounds up, so a single character gives 1, a valid position; 5 characters give 3.
    const std::size_t from = (count + 1) / 2;
    for (const std::size_t skip : {0u, 1u, 15u, 63u, 64u, 65u, 127u, 128u, 200u}) {
      const std::size_t target = from + skip;
      // A skip that runs out of characters must end at the text's size. With 200 characters `from`
      // is 100, so skipping 128 aims at 228 and has to return text.size().
      const std::size_t want = target <= count ? chars.StartOf(target) : text.size();
      EXPECT_EQ(SkipChars(text, chars.StartOf(from), skip), want) << "skip " << skip;
    }
  }
  // For an empty text these are just 0 and 1, which must both agree on an empty result. The
  // explicit size_t values give the list one element type, as the loop needs.
  for (const std::size_t position : {std::size_t{0}, std::size_t{1}, count / 2, count, count + 1}) {
    EXPECT_TRUE(testing::SameBytes(chars.At(position), CharAt(text, position)))
        << "position " << position;
  }
}

// Every kind of sequence at every offset around the 64-byte blocks of the fast count, so that
// each is seen cut by a block end and taking bytes past it.
TEST(CharDivisionTest, SequencesAtEveryOffsetAroundBlockEnds) {
  // Complete sequences, cut ones, leads interrupted by another lead, bare continuation bytes, and
  // FF, which never leads.
  const std::string sequences[] = {
      "\xC3\xA9",     "\xE2\x82\xAC",     "\xF0\x9F\x98\x80", "\xE2\x82",         "\xF0\x9F\x98",
      "\xC3\xC3\xA9", "\xF0\xE2\x82\xAC", "\x80\x80\x80\x80", "\xC3\xA9\xE2\x82", "\xFF\xBF",
  };
  // After an 'a' a cut sequence stays cut. In a background of 80 bytes the neighbour can complete
  // it: E2 82 followed by 80 becomes one three-byte character.
  for (const std::string& background : {std::string(1, 'a'), std::string("\x80")}) {
    for (const std::string& sequence : sequences) {
      // Offsets 0 to 139 carry the sequence across the block ends at 64 and 128. The longest one
      // ends at byte 143, well inside the 200-byte text.
      for (std::size_t offset = 0; offset < 140; ++offset) {
        std::string text(200, background[0]);
        // Replaces as many bytes as it inserts, so the text stays 200 bytes long.
        text.replace(offset, sequence.size(), sequence);
        // A fatal failure inside ExpectSameDivision returns only from that function; this wrapper
        // ends the test as well, at the first offset that fails.
        ASSERT_NO_FATAL_FAILURE(ExpectSameDivision(text)) << "offset " << offset;
      }
    }
  }
}

TEST(CharDivisionTest, RandomTextsMatchTheModel) {
  // A fixed seed makes the engine yield the same numbers on each run, so a failing round can be
  // repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 1500; ++round) {
    // Every tenth round takes 300 to 3000 bytes, many blocks long; the others stay at 0 to 300,
    // which includes the empty text.
    const std::size_t size = round % 10 == 0
                                 ? std::uniform_int_distribution<std::size_t>(300, 3000)(random)
                                 : std::uniform_int_distribution<std::size_t>(0, 300)(random);
    ASSERT_NO_FATAL_FAILURE(ExpectSameDivision(testing::RandomText(random, size)))
        << "round " << round;
  }
}

// Long runs of non-ASCII text, where no block can be taken as plain ASCII.
TEST(CharDivisionTest, LongTextsOfOneSequenceKind) {
  // The last piece is split into two literals because a hex escape takes every hex digit that
  // follows, and "\xA9a" would be read as one escape. The cut pieces repeated 700 times form no
  // multi-byte character at all, so E2 82 yields 1400 characters.
  for (const char* piece :
       {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x82", "\xF0\x9F\x98",
        "\xC3\xA9"
        "a\xE2\x82\xAC"}) {
    ASSERT_NO_FATAL_FAILURE(ExpectSameDivision(Repeat(piece, 700))) << testing::HexBytes(piece);
  }
}

}  // namespace
}  // namespace splitta::conversion
