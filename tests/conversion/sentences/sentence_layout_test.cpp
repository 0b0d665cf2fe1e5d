// SPDX-License-Identifier: GPL-3.0-or-later
// How the sentence rule lays its output out: wrapped lines joined, paragraphs kept apart by one
// empty line, each sentence on a line of its own, and nothing but white space changed.
#include <gtest/gtest.h>

#include <string>

#include "tests/conversion/sentences/segmented.h"
#include "tests/support/test_cases.h"

namespace splitta::conversion::sentences {
namespace {

// Compares the whole output of Segmented with the expected bytes, so that line breaks, empty lines
// and kept spaces count as much as the words. A table covers English text with LF output, and a
// separate test writes one text in each of three line end styles.
struct TLayoutCase {
  std::string name;
  std::string text;
  std::string want;
};

class SentenceLayout : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(SentenceLayout, WritesEachSentenceOnALine) {
  EXPECT_EQ(Segmented(GetParam().text), GetParam().want);
}

// CRLF counts as one break, so "One\r\n\r\nTwo" holds one blank line, as "One\r\rTwo" does. The
// row with a NUL gives its lengths, 6 and 7 bytes, because a string made from the bare literal
// would end at the NUL.
const TLayoutCase kLayoutCases[] = {
    {"empty", "", ""},
    {"only_white_space", " \t\r\n\n \r\n", ""},
    {"one_sentence_without_line_break", "It rains", "It rains\n"},
    {"wrapped_line_is_one_space", "a long\nline. Next", "a long line.\nNext\n"},
    {"spaces_around_a_line_break", "a long  \t\n \tline.", "a long line.\n"},
    {"crlf_and_cr_line_breaks", "one\r\ntwo\rthree.", "one two three.\n"},
    {"spaces_inside_a_line_kept", "two  spaces\tand a tab.", "two  spaces\tand a tab.\n"},
    {"leading_and_trailing_spaces_dropped", "   First.   Second.   ", "First.\nSecond.\n"},
    {"blank_line_ends_a_paragraph", "No stop here\n\nNext one", "No stop here\n\nNext one\n"},
    {"blank_line_of_spaces", "One.\n \t \nTwo.", "One.\n\nTwo.\n"},
    {"many_blank_lines_are_one", "One.\n\n\n\r\n\r\n\nTwo.", "One.\n\nTwo.\n"},
    {"blank_lines_at_both_ends", "\n\n\nOne.\n\n\n", "One.\n"},
    {"crlf_blank_line", "One\r\n\r\nTwo", "One\n\nTwo\n"},
    {"cr_blank_line", "One\r\rTwo", "One\n\nTwo\n"},
    {"sentence_across_a_wrap", "He said it was\nfine. We agreed.",
     "He said it was fine.\nWe agreed.\n"},
    {"invalid_bytes_pass", "Bad \xff\xfe bytes. More \xc3.", "Bad \xff\xfe bytes.\nMore \xc3.\n"},
    {"nul_bytes_pass", std::string("A\0B. C", 6), std::string("A\0B.\nC\n", 7)},
};
INSTANTIATE_TEST_SUITE_P(Layout, SentenceLayout, ::testing::ValuesIn(kLayoutCases),
                         testing::CaseName<TLayoutCase>);

// The style governs the empty line between paragraphs as well as the sentence ends, whatever
// breaks the input used: here LF input gives "Two.\r\n\r\nThree.\r\n" for Windows. This plain test
// can share the suite's name because the table's tests run as Layout/SentenceLayout.
TEST(SentenceLayout, WritesTheLineBreakOfTheStyle) {
  const std::string text = "One. Two.\n\nThree.";
  EXPECT_EQ(Segmented(text, "en", TLineEndStyle::lesLinux), "One.\nTwo.\n\nThree.\n");
  EXPECT_EQ(Segmented(text, "en", TLineEndStyle::lesWindows), "One.\r\nTwo.\r\n\r\nThree.\r\n");
  EXPECT_EQ(Segmented(text, "en", TLineEndStyle::lesMacOS), "One.\rTwo.\r\rThree.\r");
}

}  // namespace
}  // namespace splitta::conversion::sentences
