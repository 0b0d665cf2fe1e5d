// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>

#include "files/block_sink.h"

namespace splitta::files {

class TChangeWatch;
struct TFileSystemTraits;

// The new content of a file that is rewritten in place.
struct TNewContent {
  std::uint64_t size = 0;
  // Hands the bytes from an offset on to a sink, in order, as often as it is asked to.
  std::function<void(const TBlockSink& write, std::uint64_t offset)> copy;
  // Makes sure, before anything of the file changes, that `copy` will give the bytes that were
  // meant (a spool read back whole against its checksum); empty where nothing needs checking.
  std::function<void()> check;
};

// Puts `content` in place of the content of the regular file open for writing on `fd`, for a
// file that cannot be replaced by a new one, on a file system probed as `file_system`.
// `expected` is the file's state when the new content was made from it, and `watch` (may be
// null) has watched it since: a file changed meanwhile is left alone (kChangedMeanwhile).
// Whether another program holds the file locked is the caller's to ask first (LeaveIfLocked,
// which TOutputFile asks when it opens the file): the flock lock it takes then keeps cooperating
// programs out until `fd` is closed. A record lock taken since is looked for here once more
// (kLockedByAnotherProgram).
//
// Nothing of the old bytes changes until the room for the new ones is held: allocated ahead
// where the file system can, else taken by writing the new content's tail past the old end
// first (a failure then cuts the file back to its old length), and on a copy-on-write file
// system, where every overwritten block needs a new one, only with the new size and a margin
// free (else kNoRoomForCopyOnWrite). A file size limit, a file whose set-ID bits or
// capabilities could not be given back (kPrivilegesNotRestorable) and content that does not
// read back as written (kReadBackDiffers) are refused before the first change too. Then the
// bytes are written from the start, the file is cut to the new size, gets back the set-ID bits
// and capabilities that writing takes, and is flushed to disk. Signals that would end the
// program wait meanwhile. A failure after the first old byte changed throws kDamagedPartWay;
// only a crash or SIGKILL during the overwrite can damage the file without a word.
void RewriteInPlace(int fd, const struct stat& expected, const TFileSystemTraits& file_system,
                    TChangeWatch* watch, const TNewContent& content);

}  // namespace splitta::files
