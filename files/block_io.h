// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "files/block_sink.h"

namespace splitta::files {

// Reads up to `size` bytes into `buffer` and returns how many came; 0 only at the end of the
// input. Throws TFileError (a read step) with the read's errno.
std::size_t ReadBlock(int fd, char* buffer, std::size_t size);

// Writes every byte of `block`. A write that fails throws TFileError (a write step) with its
// errno, one that makes no progress with ENOSPC. A short write that made progress is followed
// by a write of the rest: big blocks to a pipe may be cut by a signal, and a file that is
// really full fails on that next write.
void WriteBlock(int fd, std::string_view block);

// The same at `offset`, for a file that is overwritten in place.
void WriteBlockAt(int fd, std::string_view block, off_t offset);

// Hands the content of the file on `fd` from `offset` on to `write`, whatever the file
// position, in big blocks. A failed read throws TFileError; what `write` throws passes through.
void CopyFrom(int fd, off_t offset, const TBlockSink& write);

}  // namespace splitta::files
