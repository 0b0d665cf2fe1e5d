// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/block_sink.h"

namespace splitta::conversion {

// Reads up to `size` bytes into `buffer` and returns how many came; 0 only at the end of the
// input. Throws TextFileError with the code of the read's errno.
std::size_t ReadBlock(int fd, char* buffer, std::size_t size);

// Writes every byte of `block`. A write that fails, or that makes no progress, throws
// TextFileError 101 ("Disk Full") whatever the cause. A short write that made progress is
// followed by a write of the rest: big blocks to a pipe may be cut by a signal, and a file
// that is really full fails on that next write.
void WriteBlock(int fd, std::string_view block);

// Hands the whole content of the file on `fd` to `write`, from its start whatever the file
// position, in big blocks. A failed read throws TextFileError; what `write` throws passes
// through.
void CopyFromStart(int fd, const TBlockSink& write);

}  // namespace splitta::conversion
