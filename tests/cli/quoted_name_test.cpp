// SPDX-License-Identifier: GPL-3.0-or-later
// File names as messages show them: as they are where nothing in them can mislead, quoted as a
// shell would read them where something can.
#include "cli/quoted_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace splitta::cli {
namespace {

struct QuoteCase {
  const char* name;
  // The raw bytes of the name, which need not be valid UTF-8.
  std::string file_name;
  std::string want;
};

void PrintTo(const QuoteCase& c, std::ostream* out) { *out << c.name; }

// Quoted names are built from adjoining pieces: a, newline, b becomes 'a', $'\n' and 'b' with
// nothing between them, which a shell joins into one word. Neighbouring control characters share
// one $'...' piece. Bytes without a short escape are written as three octal digits, so 0xFF gives
// \377. In a new row, a \x escape swallows any hex digits that follow it, so split the literal
// there.
const QuoteCase kCases[] = {
    {"Plain", "notes.txt", "notes.txt"},
    {"PathWithDashesAndDigits", "dir-1/notes_2.txt", "dir-1/notes_2.txt"},
    {"Empty", "", "''"},
    {"Blank", "my notes.txt", "'my notes.txt'"},
    {"ShellCharacters", "a$b;c", "'a$b;c'"},
    {"LeadingTilde", "~notes", "'~notes'"},
    {"SingleQuote", "it's", "'it'\\''s'"},
    {"OnlyAQuote", "'", "\\'"},
    {"Newline", "a\nb", "'a'$'\\n''b'"},
    {"NewlineAtTheEnd", "a\n", "'a'$'\\n'"},
    {"Tab", "\ta", "$'\\t''a'"},
    {"EscapeSequence", "e\033[31mred", "'e'$'\\033''[31mred'"},
    {"SeveralControlsInARow", "\r\n", "$'\\r\\n'"},
    {"Delete", "a\x7f", "'a'$'\\177'"},
    {"Utf8StaysReadable", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
    {"Utf8WithBlank", "r\xC3\xA9sum\xC3\xA9 final", "'r\xC3\xA9sum\xC3\xA9 final'"},
    {"NotUtf8", "a\xFF", "'a'$'\\377'"},
    {"CutUtf8", "a\xC3", "'a'$'\\303'"},
    {"C1Control", "a\xC2\x9B", "'a'$'\\302\\233'"},
};

class QuotedNameTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedNameTest, Quotes) { EXPECT_EQ(QuotedName(GetParam().file_name), GetParam().want); }

// The case name, not the file name, labels the instance, because file names here contain
// characters that test names may not.
INSTANTIATE_TEST_SUITE_P(Cases, QuotedNameTest, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace splitta::cli
