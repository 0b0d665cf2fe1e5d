// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_failure.h"

#include <cstring>

#include "cli/quoted_name.h"

namespace splitta::cli {

std::string FailureMessage(const char* doing, const std::string& file_label,
                           const files::TFileError& error) {
  const std::string system_text =
      error.SystemError() != 0 ? std::strerror(error.SystemError()) : error.what();
  switch (error.Problem()) {
    case files::TFileProblem::kLockedByAnotherProgram:
      return file_label + ": locked by another program";
    case files::TFileProblem::kDamagedPartWay:
      return std::string(doing) + " " + file_label + ": " + system_text +
             "; the file is damaged: the overwrite stopped part-way";
    case files::TFileProblem::kDirectoryNotFlushed:
      return "cannot flush directory " + QuotedName(error.Subject()) + ": " + system_text + "; " +
             file_label + " has its new content, which may not survive a crash";
    case files::TFileProblem::kSystemError:
      return std::string(doing) + " " + file_label + ": " + system_text;
    default:
      return std::string(doing) + " " + file_label + ": " + error.what();
  }
}

std::string InputLabel(const std::string& path) {
  return path == "-" ? "standard input" : QuotedName(path);
}

std::string OutputLabel(const std::string& path) {
  return path == "-" ? "standard output" : QuotedName(path);
}

}  // namespace splitta::cli
