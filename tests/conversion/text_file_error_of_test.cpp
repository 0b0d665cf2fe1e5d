// SPDX-License-Identifier: GPL-3.0-or-later
// How the window words a failure of the file library: its reasons as the access right or the
// full disk the window knows, and the system's errors by their own codes, never taken for one
// of our reasons.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "conversion/text_file_error.h"
#include "files/file_error.h"
#include "tests/support/test_cases.h"

namespace splitta::conversion {
namespace {

using files::TFileError;
using files::TFileProblem;
using files::TFileStep;

// Checks how failures of the file library are worded: each case pairs a TFileError with the "code
// text" it must become, TextFileErrorOf converts it, and the test compares the two. The wording
// depends on the step as well as the reason, so EACCES is "5 Access denied" when opening but "101
// Disk Full" when writing. The system's error number is compared apart from the wording, because
// it has to survive even where the text hides it.
struct TWordingCase {
  std::string name;
  TFileError error;
  std::string want;  // "code text"
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TWordingCase; without it a failing case would be printed as raw bytes.
void PrintTo(const TWordingCase& wording, std::ostream* out) { *out << wording.name; }

class TextFileErrorOfTest : public ::testing::TestWithParam<TWordingCase> {};

TEST_P(TextFileErrorOfTest, WordsItAsTheWindowDoes) {
  const TextFileError told = TextFileErrorOf(GetParam().error);
  // Code and text are joined into one string, so a mismatch in either shows both: code 5 and
  // "Access denied" are compared as "5 Access denied".
  EXPECT_EQ(std::to_string(told.Code()) + " " + told.Text(), GetParam().want);
  // DamagedPartWay reads as 101 but must still report EIO, and a case built with 0 must report 0.
  EXPECT_EQ(told.SystemError(), GetParam().error.SystemError());
}

// System errors are listed with their step because the step decides: ESTALE on open has no text of
// its own and keeps its Linux number, 116, while the same ESTALE on write becomes 101.
INSTANTIATE_TEST_SUITE_P(
    Failures, TextFileErrorOfTest,
    ::testing::Values(
        TWordingCase{"ChangedMeanwhile",
                     TFileError(TFileStep::kWrite, TFileProblem::kChangedMeanwhile, 0),
                     "5 Access denied"},
        TWordingCase{"ChangedBeforeOpening",
                     TFileError(TFileStep::kOpen, TFileProblem::kChangedMeanwhile, 0),
                     "5 Access denied"},
        TWordingCase{"Locked",
                     TFileError(TFileStep::kOpen, TFileProblem::kLockedByAnotherProgram, 0),
                     "5 Access denied"},
        TWordingCase{"PrivilegesNotRestorable",
                     TFileError(TFileStep::kWrite, TFileProblem::kPrivilegesNotRestorable, 0),
                     "5 Access denied"},
        TWordingCase{"ReadBackDiffers",
                     TFileError(TFileStep::kRead, TFileProblem::kReadBackDiffers, 0),
                     "101 Disk Full"},
        TWordingCase{"DamagedPartWay",
                     TFileError(TFileStep::kWrite, TFileProblem::kDamagedPartWay, EIO),
                     "101 Disk Full"},
        TWordingCase{
            "DirectoryNotFlushed",
            TFileError(TFileStep::kWrite, TFileProblem::kDirectoryNotFlushed, EIO, "/data"),
            "101 Disk Full"},
        TWordingCase{"NoRoomForCopyOnWrite",
                     TFileError(TFileStep::kWrite, TFileProblem::kNoRoomForCopyOnWrite, ENOSPC),
                     "101 Disk Full"},
        // A real stale handle (NFS) is the system's error, not a change of ours.
        TWordingCase{"StaleHandleOnOpen",
                     TFileError(TFileStep::kOpen, TFileProblem::kSystemError, ESTALE),
                     "116 Unknown Run-Time error : 116"},
        TWordingCase{"MissingOnOpen",
                     TFileError(TFileStep::kOpen, TFileProblem::kSystemError, ENOENT),
                     "2 File not found"},
        TWordingCase{"DeniedOnOpen",
                     TFileError(TFileStep::kOpen, TFileProblem::kSystemError, EACCES),
                     "5 Access denied"},
        TWordingCase{"DeniedOnWrite",
                     TFileError(TFileStep::kWrite, TFileProblem::kSystemError, EACCES),
                     "101 Disk Full"},
        TWordingCase{"StaleHandleOnWrite",
                     TFileError(TFileStep::kWrite, TFileProblem::kSystemError, ESTALE),
                     "101 Disk Full"},
        TWordingCase{"TooManyFilesOnRead",
                     TFileError(TFileStep::kRead, TFileProblem::kSystemError, EMFILE),
                     "4 Too many open files"}),
    splitta::testing::CaseName<TWordingCase>);

}  // namespace
}  // namespace splitta::conversion
