// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace splitta::bench {

// The least any whole-file converter must do: reads the file at `input_path` into one buffer of
// its size, copies that into a second buffer and writes the copy to `output_path` (created or
// truncated). Both buffers stay alive until the write is done, as the source and result texts
// do in the engine. Throws std::system_error.
void CopyThroughMemory(const std::string& input_path, const std::string& output_path);

}  // namespace splitta::bench
