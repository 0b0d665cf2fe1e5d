// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

#include "conversion/block_sink.h"

namespace splitta::conversion {

// Hands the whole of a content to a sink, block by block, as often as it is asked to.
using TContentReplay = std::function<void(const TBlockSink&)>;

// Puts `size` new bytes, given by `replay`, in place of the content of the regular file open
// for writing on `fd`, for a file that cannot be replaced by a new one. The room the new
// content needs is reserved first, so that a full disk or a file size limit fails before any
// old byte changes; then the bytes are written from the start, the file is cut to the new size
// and flushed to disk. Only a crash during the overwrite itself can leave the file damaged.
// A failure of the file throws TextFileError 101 ("Disk Full"); what `replay` throws passes
// through.
void RewriteInPlace(int fd, std::uint64_t size, const TContentReplay& replay);

}  // namespace splitta::conversion
