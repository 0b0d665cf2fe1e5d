// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "conversion/kernel.h"
#include "conversion/line_end_style.h"
#include "files/block_sink.h"

namespace splitta::cli {

// Takes each converted block in turn; a failure is thrown.
using TBlockSink = files::TBlockSink;
// Told each block of input as it is read, in order, and the number of input bytes read so far.
using TProgressReport = std::function<void(std::string_view block, std::uint64_t bytes_read)>;

// The input block size of the program: big reads and writes, a few MiB of memory at most.
// Smaller blocks, which would keep a block and its output in a core's cache, cost more in
// system calls and page-cache work than they save: measured from 32 to 256 KiB.
inline constexpr std::size_t kDefaultBlockSize = std::size_t{512} * 1024;

// Converts the input on `input_fd`, read to its end in reads of up to `block_size` bytes, as
// the window converts a whole file: CR and LF dropped, the lines split at dots in `style`, and
// one final LF. The memory held is the same whatever the size of the input: up to four buffers
// of `block_size` bytes and four for their output. Returns the number of input bytes read.
//
// Two threads share the work, so that reading, converting and writing overlap: the reads are
// made in order, one at a time, and `progress` is called after each; `write` gets the blocks
// in order, one at a time, and after it has failed, nothing more. A failed read throws
// files::TFileError; what `write` or `progress` throws passes through. When several
// fail, the failure that came first in the stream wins (the write of a block comes before the
// read of the next), and every block before it has been written. `kernel` does the byte work.
std::uint64_t ConvertStream(int input_fd, conversion::TLineEndStyle style, std::size_t block_size,
                            const TBlockSink& write, const TProgressReport& progress = {},
                            const conversion::TKernel& kernel = conversion::ActiveKernel());

}  // namespace splitta::cli
