// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_failure.h"

#include <cstring>

#include "cli/quoted_name.h"
#include "conversion/file_problem_wording.h"

namespace splitta::cli {

// Words a failed file step by filling the brace places of a pattern chosen by the error's problem,
// and names the inputs and outputs such messages speak of. Text outside the braces is copied as it
// stands, and a place name not listed here adds nothing.
std::string FailureMessage(const char* doing, const std::string& file_label,
                           const files::TFileError& error) {
  const std::string_view pattern = conversion::WordingOf(error.Problem()).cli_message;
  std::string message;
  for (std::size_t at = 0; at < pattern.size();) {
    const std::size_t open = pattern.find('{', at);
    // With no brace left, `open` is npos and substr clamps the huge length, so the rest of the
    // pattern is added before the loop ends.
    message += pattern.substr(at, open - at);
    if (open == std::string_view::npos) break;
    const std::size_t close = pattern.find('}', open);
    const std::string_view place = pattern.substr(open + 1, close - open - 1);
    if (place == "doing") {
      message += doing;
    } else if (place == "file") {
      message += file_label;
    } else if (place == "reason") {
      message += error.what();
    } else if (place == "system") {
      message += error.SystemError() != 0 ? std::strerror(error.SystemError()) : error.what();
    } else if (place == "subject") {
      message += QuotedName(error.Subject());
    }
    at = close + 1;
  }
  return message;
}

std::string InputLabel(const std::string& path) {
  return path == "-" ? "standard input" : QuotedName(path);
}

std::string OutputLabel(const std::string& path) {
  return path == "-" ? "standard output" : QuotedName(path);
}

}  // namespace splitta::cli
