// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-cli --sentences as users run it: through a pipe, into a file, in place over several
// files, in each line-break style, on texts bigger than a block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/line_end_style.h"
#include "conversion/sentences/sentence_stream.h"
#include "tests/cli/cli_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_cases.h"

namespace splitta::cli {
namespace {

using testing::ReadFileBytes;
using testing::TCliRun;
using testing::TCliSetup;
using testing::TScratchDir;
using testing::WriteFileBytes;

// Dots that end no sentence stand in a version number, a host name and abbreviations. Line breaks
// fall inside sentences, two blank lines part the paragraphs, and the last sentence has neither a
// full stop nor a line break.
const std::string kNotes =
    "Release 2.4.1 fixes the\r\nparser. See www.example.org for e.g. the\r\n"
    "changes! Thanks to Dr. Lee.\r\n\r\n\r\nNext paragraph. It ends";
// Breaks inside a sentence become blanks, the two blank lines shrink to one, and the unfinished
// last sentence still gets a line break.
const std::string kNotesInSentences =
    "Release 2.4.1 fixes the parser.\n"
    "See www.example.org for e.g. the changes!\n"
    "Thanks to Dr. Lee.\n"
    "\n"
    "Next paragraph.\n"
    "It ends\n";

class CliSentencesTest : public ::testing::Test {
 protected:
  // The setup is a copy, so a test can pass the same one, with its piped input, to several runs.
  TCliRun Run(const std::vector<std::string>& arguments, TCliSetup setup = {}) {
    setup.working_directory = dir_.Path();
    return testing::RunCli(arguments, setup);
  }
  TScratchDir dir_;
};

TEST_F(CliSentencesTest, ConvertsAPipeInEachStyle) {
  struct TStyleCase {
    const char* name;
    std::string line_break;
  };
  for (const TStyleCase& style :
       {TStyleCase{"lf", "\n"}, TStyleCase{"crlf", "\r\n"}, TStyleCase{"cr", "\r"}}) {
    TCliSetup setup;
    setup.piped_input = kNotes;
    const TCliRun run = Run({"--sentences", "-s", style.name}, setup);
    std::string want = kNotesInSentences;
    // The search resumes behind the inserted break. In "One.\n" the LF at 4 becomes CRLF at 4 and
    // 5, and the next search starts at 6; starting at 5 would find the new LF again, and the loop
    // would never end.
    for (std::size_t at = 0; (at = want.find('\n', at)) != std::string::npos;
         at += style.line_break.size()) {
      want.replace(at, 1, style.line_break);
    }
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.output, want) << style.name;
  }
}

TEST_F(CliSentencesTest, ConvertsSeveralFilesInPlaceAndLeavesBinaryOnesAlone) {
  WriteFileBytes(dir_ / "a.txt", kNotes);
  WriteFileBytes(dir_ / "b.txt", "One. Two.");
  // The length is given because a plain literal would end at the zero byte, leaving just "A.";
  // that byte is what makes the file binary.
  const std::string binary("A.\0B. C.", 8);
  WriteFileBytes(dir_ / "c.bin", binary);
  // The binary file stands in the middle, so "b.txt" shows that the run goes on after it. The
  // skipped file still turns the status into 1.
  const TCliRun run = Run({"-i", "--sentences", "a.txt", "c.bin", "b.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.error.find("skipping binary file c.bin"), std::string::npos) << run.error;
  EXPECT_EQ(ReadFileBytes(dir_ / "a.txt"), kNotesInSentences);
  EXPECT_EQ(ReadFileBytes(dir_ / "b.txt"), "One.\nTwo.\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "c.bin"), binary);
}

TEST_F(CliSentencesTest, OtherLanguagesKeepOnlyTheRulesOfEveryLanguage) {
  TCliSetup setup;
  setup.piped_input = "Wir sahen Dr. Lee. Er kam.";
  // The English abbreviation "Dr." ends a sentence in German mode but not in the default one, as
  // the same input shows in the next run.
  EXPECT_EQ(Run({"--sentences=de"}, setup).output, "Wir sahen Dr.\nLee.\nEr kam.\n");
  EXPECT_EQ(Run({"--sentences"}, setup).output, "Wir sahen Dr. Lee.\nEr kam.\n");
}

// Several blocks of the program's reads, with sentences and paragraphs across their edges:
// the same as the whole text segmented at once.
TEST_F(CliSentencesTest, ConvertsAFileOfManyBlocksIntoAnOutputFile) {
  const std::string text =
      testing::Repeat("It was 3.5 p.m. when Mr. Smith\nleft. Why? Because \xe2\x80\xa6 well! ",
                      30000) +
      "\n\n" + testing::Repeat("Ein Satz. \xe5\xa5\xbd\xe3\x80\x82", 50000);
  WriteFileBytes(dir_ / "big.txt", text);
  const TCliRun run = Run({"--sentences", "-o", "big.out", "big.txt"});
  ASSERT_EQ(run.status, 0) << run.error;
  // The stream gets the whole text in a single call, so no block edge can influence the expected
  // result. "en" matches the program's default language.
  conversion::sentences::TSentenceStream stream(conversion::TLineEndStyle::lesLinux, "en");
  std::string want(stream.Feed(text));
  // Finish adds what Feed has not returned yet; without it the expected text could lack its end.
  want += stream.Finish();
  EXPECT_EQ(ReadFileBytes(dir_ / "big.out"), want);
}

TEST_F(CliSentencesTest, HelpDescribesTheOption) {
  const TCliRun run = Run({"--help"});
  // Only the option's spelling is checked, so the wording of its description can change freely.
  EXPECT_NE(run.output.find("--sentences[=LANG]"), std::string::npos);
}

}  // namespace
}  // namespace splitta::cli
