// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line, after the toolkit has taken its own options.
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_cases.h"

namespace splitta::ui {
namespace {

// Runs ParseWindowCommandLine over a table of argument lists and compares each result with the
// expected one: a window to open, the help, the version or an error with its exact text. A
// separate test checks how the version and usage texts begin.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program's name
  TWindowCommandLine want;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

// After the first "--" each word is a file name, even "--help" or a second "--". In the last case
// the byte E9 would start a three-byte UTF-8 sequence, which the "." after it cannot continue.
const CommandLineCase kCases[] = {
    {"Nothing", {}, TOpenWindow{}},
    {"AFile", {"my notes.txt"}, TOpenWindow{"my notes.txt"}},
    {"ADashIsAFileName", {"-"}, TOpenWindow{"-"}},
    {"DoubleDashEndsOptions", {"--", "-odd.txt"}, TOpenWindow{"-odd.txt"}},
    {"DoubleDashTwiceIsAFileTheSecondTime", {"--", "--"}, TOpenWindow{"--"}},
    {"Help", {"--help"}, TShowHelp{}},
    {"ShortHelp", {"-h"}, TShowHelp{}},
    {"HelpAfterAFile", {"notes.txt", "--help"}, TShowHelp{}},
    {"Version", {"--version"}, TShowVersion{}},
    {"ShortVersion", {"-V"}, TShowVersion{}},
    {"HelpAfterDoubleDashIsAFile", {"--", "--help"}, TOpenWindow{"--help"}},
    {"UnknownOption", {"--bogus"}, TCommandLineError{"unrecognized option '--bogus'"}},
    {"UnknownShortOption", {"-x", "notes.txt"}, TCommandLineError{"unrecognized option '-x'"}},
    {"TwoFiles",
     {"a.txt", "b.txt"},
     TCommandLineError{"only one file can be opened, not also 'b.txt'"}},
    {"NameThatIsNotUtf8",
     {"caf\xE9.txt"},
     TCommandLineError{"the file name is not UTF-8 and cannot be shown in the window"}},
};

class WindowCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(WindowCommandLineTest, Parses) {
  std::vector<std::string> words = {"splitta"};
  words.insert(words.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must be complete before this loop and
  // stay unchanged until the parse is done.
  for (std::string& word : words) argv.push_back(word.data());
  // Ends the array as main's argv ends, and is not counted: {"--", "-odd.txt"} gives a count of 3
  // and four pointers.
  argv.push_back(nullptr);
  EXPECT_EQ(ParseWindowCommandLine(static_cast<int>(words.size()), argv.data()), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowCommandLineTest, ::testing::ValuesIn(kCases),
                         testing::CaseName<CommandLineCase>);

TEST(WindowCommandLineTextTest, VersionNamesTheProgramTheVersionAndTheKernel) {
  const std::string version = WindowVersionText("sse2");
  // SPLITTA_VERSION is a string literal that the compiler joins with its neighbours, so the test
  // follows the version of the build.
  EXPECT_TRUE(version.starts_with("splitta " SPLITTA_VERSION "\nkernel: sse2\n")) << version;
  EXPECT_TRUE(WindowUsageText().starts_with("Usage: splitta [FILE]\n"));
}

}  // namespace
}  // namespace splitta::ui
