// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

#include "files/file_error.h"

namespace splitta::cli {

// Why one file was not converted, worded for the command line ("cannot read notes.txt: No such
// file or directory"); the program puts its name in front.
class TFileFailure : public std::runtime_error {
 public:
  // `system_error`: the errno value behind the failure, 0 when there is none.
  explicit TFileFailure(const std::string& message, int system_error = 0)
      : std::runtime_error(message), system_error_(system_error) {}

  int SystemError() const noexcept { return system_error_; }

 private:
  int system_error_;
};

// The message for a failed file step: `doing` ("cannot read", "cannot write") and the file,
// then the system's own wording of the error, or ours where the system has none.
std::string FailureMessage(const char* doing, const std::string& file_label,
                           const files::TFileError& error);

// Runs a file step and turns its TFileError into a TFileFailure that names the step and the
// file: `doing` is "cannot read" or "cannot write", `file_label` a name from InputLabel or
// OutputLabel.
template <typename TStep>
decltype(auto) Concerning(const char* doing, const std::string& file_label, TStep&& step) {
  try {
    return step();
  } catch (const files::TFileError& error) {
    throw TFileFailure(FailureMessage(doing, file_label, error), error.SystemError());
  }
}

// The name of an input or output path in messages: the path as given, quoted where it needs it,
// or the stream's name for "-".
std::string InputLabel(const std::string& path);
std::string OutputLabel(const std::string& path);

}  // namespace splitta::cli
