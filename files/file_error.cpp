// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_error.h"

#include <cstring>
#include <utility>

namespace splitta::files {
namespace {

// Turns a failed file step into one exception whose text is settled when it is built.
// ThrowSystemError and ThrowProblem both construct a TFileError with an empty subject, and its
// constructor asks Describe for the text: a problem with a sentence of its own gets that, while
// kSystemError leaves the switch and takes the words of strerror. The errno is kept beside the
// text either way, so a catcher can still branch on it, as TOutputFile does on ENOSPC.
std::string Describe(TFileProblem problem, int system_error) {
  switch (problem) {
    case TFileProblem::kSystemError:
      break;
    case TFileProblem::kChangedMeanwhile:
      return "the file changed while it was being converted";
    case TFileProblem::kLockedByAnotherProgram:
      return "locked by another program";
    case TFileProblem::kPrivilegesNotRestorable:
      return "its set-ID bits or capabilities could not be given back after an overwrite";
    case TFileProblem::kReadBackDiffers:
      return "the bytes read back differ from those written";
    case TFileProblem::kNoRoomForCopyOnWrite:
      return "not enough free space to rewrite it on a copy-on-write file system";
    case TFileProblem::kDamagedPartWay:
      return "the overwrite failed part-way";
    case TFileProblem::kDirectoryNotFlushed:
      return "its directory could not be flushed to disk";
    case TFileProblem::kNotARegularFile:
      return "not a regular file";
  }
  return std::strerror(system_error);
}

}  // namespace

TFileError::TFileError(TFileStep step, TFileProblem problem, int system_error, std::string subject,
                       diagnostics::TSourcePlace where)
    : std::runtime_error(Describe(problem, system_error)),
      diagnostics::TRaisePoint(where),
      step_(step),
      problem_(problem),
      system_error_(system_error),
      subject_(std::move(subject)) {}

void ThrowSystemError(TFileStep step, int errno_value, diagnostics::TSourcePlace where) {
  // Passing `where` on matters: left out, the constructor's default would be evaluated here and
  // name this helper instead of its caller.
  throw TFileError(step, TFileProblem::kSystemError, errno_value, {}, where);
}

void ThrowProblem(TFileStep step, TFileProblem problem, int errno_value,
                  diagnostics::TSourcePlace where) {
  // With an errno of 0 a catcher that needs one supplies its own, as the in-place overwrite does
  // with EIO.
  throw TFileError(step, problem, errno_value, {}, where);
}

}  // namespace splitta::files
