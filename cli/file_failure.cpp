// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_failure.h"

#include <cstring>

#include "cli/quoted_name.h"

namespace splitta::cli {

std::string SystemText(const conversion::TextFileError& error) {
  if (error.SystemError() == conversion::kFileChangedMeanwhile) {
    return "the file changed while it was being converted";
  }
  return error.SystemError() != 0 ? std::strerror(error.SystemError()) : error.Text();
}

std::string InputLabel(const std::string& path) {
  return path == "-" ? "standard input" : QuotedName(path);
}

std::string OutputLabel(const std::string& path) {
  return path == "-" ? "standard output" : QuotedName(path);
}

}  // namespace splitta::cli
