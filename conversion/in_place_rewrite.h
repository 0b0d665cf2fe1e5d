// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>

#include "conversion/block_sink.h"

namespace splitta::conversion {

// Hands the whole of a content to a sink, block by block, as often as it is asked to.
using TContentReplay = std::function<void(const TBlockSink&)>;

// Puts `size` new bytes, given by `replay`, in place of the content of the regular file open
// for writing on `fd`, for a file that cannot be replaced by a new one. `expected` is the
// file's state when the new content was made from it: a file changed since is left alone
// (kFileChangedMeanwhile). The room the new content needs is reserved first, so that a full
// disk or a file size limit fails before any old byte changes; then the bytes are written from
// the start, the file is cut to the new size, gets back the set-user-ID and set-group-ID bits
// and capabilities that writing takes (a file whose privileges this process could not give
// back is left alone: EACCES), and is flushed to disk. Signals that would end the program wait
// meanwhile; only a crash or SIGKILL during the overwrite itself can leave the file damaged.
// A failure to write throws TextFileError 101 ("Disk Full"); what `replay` throws passes
// through.
void RewriteInPlace(int fd, const struct stat& expected, std::uint64_t size,
                    const TContentReplay& replay);

}  // namespace splitta::conversion
