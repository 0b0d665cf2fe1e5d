// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/file_problem_wording.h"

// Every reason must have its wording here: a missing case is an error in every build.
#pragma GCC diagnostic error "-Wswitch"

namespace splitta::conversion {
namespace {

constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kDiskFull = 101;

}  // namespace

TProblemWording WordingOf(files::TFileProblem problem) {
  using enum files::TFileProblem;
  switch (problem) {
    case kSystemError:
      break;
    // Another program's doing, or the file's own state, refuses the replacement: an access
    // right to the window.
    case kChangedMeanwhile:
      return {kAccessDenied, "{doing} {file}: {reason}"};
    case kLockedByAnotherProgram:
      return {kAccessDenied, "{file}: {reason}"};
    case kPrivilegesNotRestorable:
      return {kAccessDenied, "{doing} {file}: {reason}"};
    // A file of a pseudo file system, whose every write is a command.
    case kNotARegularFile:
      return {kAccessDenied, "{doing} {file}: {reason}"};
    // The new content was not stored whole, or may not last: a failed write to the window.
    case kReadBackDiffers:
      return {kDiskFull, "{doing} {file}: {reason}"};
    case kNoRoomForCopyOnWrite:
      return {kDiskFull, "{doing} {file}: {reason}"};
    case kDamagedPartWay:
      return {kDiskFull,
              "{doing} {file}: {system}; the file is damaged: the overwrite stopped part-way"};
    case kDirectoryNotFlushed:
      return {kDiskFull,
              "cannot flush directory {subject}: {system}; {file} has its new content, which may "
              "not survive a crash"};
  }
  return {0, "{doing} {file}: {system}"};
}

}  // namespace splitta::conversion
