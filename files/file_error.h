// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

#include "diagnostics/raise_point.h"

namespace splitta::files {

// Which kind of step failed: the front ends word a failed write differently from a failed open
// or read.
enum class TFileStep { kOpen, kRead, kWrite };

// Why a file step failed, where the system's error alone does not say it.
enum class TFileProblem {
  kSystemError,              // the system call failed; SystemError() says why
  kChangedMeanwhile,         // another program changed, replaced or made the file meanwhile
  kLockedByAnotherProgram,   // another program holds the file's lock
  kPrivilegesNotRestorable,  // an overwrite would take set-ID bits or capabilities for good
  kReadBackDiffers,          // bytes read back from a spool are not the bytes written there
  kNoRoomForCopyOnWrite,     // a copy-on-write file system lacks room for a whole new copy
  kDamagedPartWay,           // an in-place overwrite failed after it had begun
  kDirectoryNotFlushed,      // the new content is in place, but its name may not last a crash
  kNotARegularFile,          // looks like one, but each write to it is a command (proc, sysfs)
};

// The failure of a file step of this library: the step, the problem and the errno behind it
// (0 where there is none). The front ends word it in their own terms. It keeps the calls that
// led to the place where it was raised.
class TFileError : public std::runtime_error, public diagnostics::TRaisePoint {
 public:
  TFileError(TFileStep step, TFileProblem problem, int system_error, std::string subject = {},
             diagnostics::TSourcePlace where = diagnostics::TSourcePlace::Here());

  TFileStep Step() const noexcept { return step_; }
  TFileProblem Problem() const noexcept { return problem_; }
  int SystemError() const noexcept { return system_error_; }
  // The directory that could not be flushed, for kDirectoryNotFlushed; empty otherwise.
  const std::string& Subject() const noexcept { return subject_; }

 private:
  TFileStep step_;
  TFileProblem problem_;
  int system_error_;
  std::string subject_;
};

// Throw the failure of a system call that reported `errno_value` in the given step, raised in
// the caller.
[[noreturn]] void ThrowSystemError(
    TFileStep step, int errno_value,
    diagnostics::TSourcePlace where = diagnostics::TSourcePlace::Here());
// Throw a failure for a problem of our own, with the errno behind it if any.
[[noreturn]] void ThrowProblem(TFileStep step, TFileProblem problem, int errno_value = 0,
                               diagnostics::TSourcePlace where = diagnostics::TSourcePlace::Here());

}  // namespace splitta::files
