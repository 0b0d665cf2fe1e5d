// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/in_place_rewrite.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/block_io.h"
#include "files/change_watch.h"
#include "files/file_attributes.h"
#include "files/file_error.h"
#include "files/file_lock.h"
#include "files/file_state.h"
#include "files/file_system.h"
#include "files/system_calls.h"
#include "files/termination_signals.h"

namespace splitta::files {
namespace {

// What a copy-on-write file system needs free beyond the new content itself: room for the
// metadata of the new blocks, which it does not tell in advance.
constexpr std::uint64_t kCopyOnWriteMargin = std::uint64_t{16} * 1024 * 1024;

// A file size limit stops every write that reaches past it, even inside the old length, so a
// new content longer than the limit must be refused before the first byte is written.
bool FitsFileSizeLimit(std::uint64_t size) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         size <= limit.rlim_cur;
}

// Whether the file system of `fd` has room for `size` more bytes, as far as it can tell; one
// that keeps no count of blocks (proc, sysfs) holds no data of its own and always has room.
bool HasRoomFor(int fd, std::uint64_t size) {
  struct statfs room {};
  if (::fstatfs(fd, &room) != 0 || room.f_blocks == 0) return true;
  return static_cast<std::uint64_t>(room.f_bavail) * static_cast<std::uint64_t>(room.f_bsize) >=
         size;
}

// Whether some of the file's length has no blocks yet (a sparse file), which an overwrite
// would have to allocate.
bool HasHoles(const struct stat& file) {
  return static_cast<std::uint64_t>(file.st_blocks) * 512 <
         static_cast<std::uint64_t>(file.st_size);
}

[[noreturn]] void CutBackAndThrow(int fd, off_t old_size, int error) {
  // Should even the cut fail, every old byte is still there, only followed by new ones.
  [[maybe_unused]] const bool cut = ::ftruncate(fd, old_size) == 0;
  ThrowSystemError(TFileStep::kWrite, error);
}

// Holds the room that writing `content` from the start needs, before any old byte changes, so
// that a full disk cannot stop the overwrite half-way. Returns the file's length after it.
std::uint64_t HoldRoom(int fd, const struct stat& old, const TFileSystemTraits& file_system,
                       const TNewContent& content) {
  const auto old_length = static_cast<std::uint64_t>(old.st_size);
  const std::uint64_t size = content.size;
  if (size == 0) return old_length;
  if (file_system.copies_on_write && !HasRoomFor(fd, size + size / 16 + kCopyOnWriteMargin)) {
    ThrowProblem(TFileStep::kWrite, TFileProblem::kNoRoomForCopyOnWrite, ENOSPC);
  }
  if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0) return std::max(old_length, size);
  if (errno != EOPNOTSUPP && errno != ENOSYS) CutBackAndThrow(fd, old.st_size, errno);
  // Where blocks cannot be allocated ahead, the new tail past the old end is written first:
  // the blocks it takes stay the file's, and the rest is overwritten where it lies.
  if (size <= old_length || !file_system.keeps_blocks) {
    // Holes inside the old length would still need blocks; all that can be done is to look.
    if (HasHoles(old) && !HasRoomFor(fd, old_length)) CutBackAndThrow(fd, old.st_size, ENOSPC);
    return old_length;
  }
  try {
    content.copy(
        [&, offset = old.st_size](std::string_view block) mutable {
          WriteBlockAt(fd, block, offset);
          offset += static_cast<off_t>(block.size());
        },
        old_length);
  } catch (const TFileError& error) {
    CutBackAndThrow(fd, old.st_size, error.SystemError() != 0 ? error.SystemError() : EIO);
  }
  if (HasHoles(old) && !HasRoomFor(fd, old_length)) CutBackAndThrow(fd, old.st_size, ENOSPC);
  return size;
}

// Runs one step of the overwrite proper; any failure then leaves a damaged file.
template <typename TStep>
void Overwriting(TStep step) {
  try {
    step();
  } catch (const TFileError& error) {
    ThrowProblem(TFileStep::kWrite, TFileProblem::kDamagedPartWay,
                 error.SystemError() != 0 ? error.SystemError() : EIO);
  }
}

}  // namespace

void RewriteInPlace(int fd, const struct stat& expected, const TFileSystemTraits& file_system,
                    TChangeWatch* watch, const TNewContent& content) {
  // The flock lock is this program's since the file was opened; a record lock another program
  // took since then keeps the file.
  LeaveIfRecordLocked(fd);
  // From the first change to the file until it is whole again, a signal that would end the
  // program waits.
  const THeldBackTermination held_back;
  // An editor's save or an append since the new content was made would be overwritten. The
  // content is read first: that read takes the file's attributes afresh.
  const bool content_differs = watch != nullptr && watch->ContentDiffers();
  struct stat old {};
  if (::fstat(fd, &old) != 0) ThrowSystemError(TFileStep::kWrite, errno);
  if (content_differs || (watch != nullptr && watch->SawChange()) || !Untouched(old, expected)) {
    ThrowProblem(TFileStep::kWrite, TFileProblem::kChangedMeanwhile);
  }
  if (content.check) content.check();
  if (!FitsFileSizeLimit(content.size)) ThrowSystemError(TFileStep::kWrite, EFBIG);
  const TWriteStrippedPrivileges privileges(fd, old);
  if (!privileges.CanRestore()) {
    ThrowProblem(TFileStep::kWrite, TFileProblem::kPrivilegesNotRestorable);
  }
  const std::uint64_t held_length = HoldRoom(fd, old, file_system, content);
  // An append or a cut by another program meanwhile shows in the length.
  struct stat held {};
  if (::fstat(fd, &held) != 0) ThrowSystemError(TFileStep::kWrite, errno);
  if (static_cast<std::uint64_t>(held.st_size) != held_length) {
    ThrowProblem(TFileStep::kWrite, TFileProblem::kChangedMeanwhile);
  }
  Overwriting([&] {
    std::uint64_t written = 0;
    content.copy(
        [&](std::string_view block) {
          WriteBlockAt(fd, block, static_cast<off_t>(written));
          written += block.size();
        },
        0);
    if (written != content.size) ThrowSystemError(TFileStep::kWrite, EIO);
    // Files of proc and sysfs report no length and cannot be cut; there is nothing to cut.
    if (held_length > content.size && ::ftruncate(fd, static_cast<off_t>(content.size)) != 0) {
      ThrowSystemError(TFileStep::kWrite, errno);
    }
  });
  privileges.Restore(fd);
  // EINVAL: a file of a kind that has nothing to flush.
  if (FsyncRepeating(fd) != 0 && errno != EINVAL) ThrowSystemError(TFileStep::kWrite, errno);
}

}  // namespace splitta::files
