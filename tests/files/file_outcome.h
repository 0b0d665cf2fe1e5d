// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstring>
#include <functional>
#include <string>

#include "files/file_error.h"

namespace splitta::files {

// What a file step came to, in words a failed check can show: "done", the problem it threw
// ("changed meanwhile"), or the system's error ("system error: No space left on device").
inline std::string OutcomeOf(const std::function<void()>& step) {
  try {
    step();
    return "done";
  } catch (const TFileError& error) {
    switch (error.Problem()) {
      case TFileProblem::kSystemError:
        return std::string("system error: ") + std::strerror(error.SystemError());
      case TFileProblem::kChangedMeanwhile:
        return "changed meanwhile";
      case TFileProblem::kLockedByAnotherProgram:
        return "locked by another program";
      case TFileProblem::kPrivilegesNotRestorable:
        return "privileges not restorable";
      case TFileProblem::kReadBackDiffers:
        return "read-back differs";
      case TFileProblem::kNoRoomForCopyOnWrite:
        return "no room for copy-on-write";
      case TFileProblem::kNotARegularFile:
        return "not a regular file";
      case TFileProblem::kDamagedPartWay:
        return std::string("damaged part-way: ") + std::strerror(error.SystemError());
      case TFileProblem::kDirectoryNotFlushed:
        return "directory " + error.Subject() +
               " not flushed: " + std::strerror(error.SystemError());
    }
    return "unknown problem";
  }
}

}  // namespace splitta::files
