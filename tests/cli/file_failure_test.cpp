// SPDX-License-Identifier: GPL-3.0-or-later
// How the command line words a failure of the file library: the system's own words for its
// errors, ours for our reasons, and what became of the file where that matters.
#include "cli/file_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "files/file_error.h"
#include "tests/support/test_cases.h"

namespace splitta::cli {
namespace {

using files::TFileError;
using files::TFileProblem;
using files::TFileStep;

struct TMessageCase {
  // Also the test's name through CaseName, so it must be unique and free of blanks.
  std::string name;
  // The words a message normally starts with. Some reasons do not use them: a locked file is
  // reported without them, and a directory that was not flushed brings its own beginning.
  const char* doing;
  TFileError error;
  // The complete message, compared exactly, without the program's name or a line break.
  std::string want;
};

void PrintTo(const TMessageCase& message, std::ostream* out) { *out << message.name; }

class FailureMessageTest : public ::testing::TestWithParam<TMessageCase> {};

TEST_P(FailureMessageTest, WordsTheFailure) {
  // The file name is the same in all cases; only the start of the message and the error vary.
  EXPECT_EQ(FailureMessage(GetParam().doing, "notes.txt", GetParam().error), GetParam().want);
}

// For kSystemError the text after the colon is the C library's description of the errno. Other
// reasons have fixed words: missing room for copy-on-write carries ENOSPC, yet the message does
// not say "No space left on device". Two reasons combine both, the system's words for EIO and then
// what became of the file. The fourth constructor argument names the directory concerned, and a
// blank in that name brings quotes around it.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureMessageTest,
    ::testing::Values(
        TMessageCase{"StaleHandle", "cannot read",
                     TFileError(TFileStep::kOpen, TFileProblem::kSystemError, ESTALE),
                     "cannot read notes.txt: Stale file handle"},
        TMessageCase{"NoSpace", "cannot write",
                     TFileError(TFileStep::kWrite, TFileProblem::kSystemError, ENOSPC),
                     "cannot write notes.txt: No space left on device"},
        TMessageCase{"Locked", "cannot write",
                     TFileError(TFileStep::kOpen, TFileProblem::kLockedByAnotherProgram, 0),
                     "notes.txt: locked by another program"},
        TMessageCase{"ChangedMeanwhile", "cannot write",
                     TFileError(TFileStep::kWrite, TFileProblem::kChangedMeanwhile, 0),
                     "cannot write notes.txt: the file changed while it was being converted"},
        // Our own reasons are told in our words, also where an errno lies behind them.
        TMessageCase{"PrivilegesNotRestorable", "cannot write",
                     TFileError(TFileStep::kWrite, TFileProblem::kPrivilegesNotRestorable, EPERM),
                     "cannot write notes.txt: its set-ID bits or capabilities could not be given "
                     "back after an overwrite"},
        TMessageCase{"ReadBackDiffers", "cannot read",
                     TFileError(TFileStep::kRead, TFileProblem::kReadBackDiffers, 0),
                     "cannot read notes.txt: the bytes read back differ from those written"},
        TMessageCase{"NoRoomForCopyOnWrite", "cannot write",
                     TFileError(TFileStep::kWrite, TFileProblem::kNoRoomForCopyOnWrite, ENOSPC),
                     "cannot write notes.txt: not enough free space to rewrite it on a "
                     "copy-on-write file system"},
        TMessageCase{"DamagedPartWay", "cannot write",
                     TFileError(TFileStep::kWrite, TFileProblem::kDamagedPartWay, EIO),
                     "cannot write notes.txt: Input/output error; the file is damaged: the "
                     "overwrite stopped part-way"},
        TMessageCase{
            "DirectoryNotFlushed", "cannot write",
            TFileError(TFileStep::kWrite, TFileProblem::kDirectoryNotFlushed, EIO, "/srv/texts"),
            "cannot flush directory /srv/texts: Input/output error; notes.txt has its "
            "new content, which may not survive a crash"},
        // The directory's name is quoted as any file name is.
        TMessageCase{
            "DirectoryWithABlankNotFlushed", "cannot write",
            TFileError(TFileStep::kWrite, TFileProblem::kDirectoryNotFlushed, EIO, "my texts"),
            "cannot flush directory 'my texts': Input/output error; notes.txt has its "
            "new content, which may not survive a crash"}),
    splitta::testing::CaseName<TMessageCase>);

// Every reason's message names the file and fills every place of its pattern.
TEST(FailureMessageTest, EveryReasonNamesTheFileAndFillsItsPattern) {
  // The loop counts through the enumeration's values from 0 and relies on kDirectoryNotFlushed
  // being the last. A reason added behind it would not be visited until this bound is moved.
  for (int reason = 0; reason <= static_cast<int>(TFileProblem::kDirectoryNotFlushed); ++reason) {
    // Every reason gets an errno and a directory, also those that use neither, so that any pattern
    // has a value for each of its places.
    const TFileError error(TFileStep::kWrite, static_cast<TFileProblem>(reason), EIO, "/srv");
    const std::string message = FailureMessage("cannot write", "notes.txt", error);
    // The message may begin with something else, such as the directory, so the name is looked for
    // anywhere in it.
    EXPECT_NE(message.find("notes.txt"), std::string::npos) << message;
    // Finds either brace on its own. None of the values passed in contains one, so a brace in the
    // message can only be a place in the pattern that was left unfilled.
    EXPECT_EQ(message.find_first_of("{}"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace splitta::cli
