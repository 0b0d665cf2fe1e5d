// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "conversion/kernel.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {

// The path that a path field's text names: bytes 0 to 32 removed from both ends.
std::string_view TrimPath(std::string_view path_text);

// Reads the whole input named by `path_text` (standard input for an empty path) and returns
// its bytes without any CR or LF, dropped by `kernel`. Throws TextFileError.
std::string ReadJoinedText(std::string_view path_text, const TKernel& kernel = ActiveKernel());

// Writes `result_text` and one LF to the file named by `path_text` (standard output for an
// empty path). An existing file is replaced only once every byte is written. Throws
// TextFileError.
void WriteResultText(std::string_view path_text, std::string_view result_text);

}  // namespace splitta::conversion
