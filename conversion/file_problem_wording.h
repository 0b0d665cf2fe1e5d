// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

#include "files/file_error.h"

namespace splitta::conversion {

// How both front ends tell one reason of the file library's: the window by an I/O error code
// (and that code's text), the command line by a message.
struct TProblemWording {
  // The I/O error code the window shows; 0 where the system error decides it (a failed write is
  // 101, "Disk Full", any other failure the code of its errno).
  std::uint16_t window_code;
  // The command line's message, with the places `{doing}` ("cannot read", "cannot write"),
  // `{file}` (the file's name), `{reason}` (the library's own words for the failure),
  // `{system}` (the system's words for the errno behind it, or the library's where there is
  // none) and `{subject}` (the directory that could not be flushed).
  std::string_view cli_message;
};

// The wording of every reason, from one table: a reason without an entry does not compile.
TProblemWording WordingOf(files::TFileProblem problem);

}  // namespace splitta::conversion
