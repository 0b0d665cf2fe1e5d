// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/in_place_rewrite.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "conversion/file_attributes.h"
#include "conversion/file_state.h"
#include "conversion/termination_signals.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

// File systems that write every changed block to a new place, so that overwriting a file needs
// free room even where its blocks are allocated already.
constexpr unsigned long kZfsMagic = 0x2FC12FC1;
constexpr unsigned long kBcachefsMagic = 0xCA451A4E;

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

bool CopiesOnWrite(int fd) {
  struct statfs kind {};
  if (::fstatfs(fd, &kind) != 0) return false;
  const auto magic = static_cast<unsigned long>(kind.f_type);
  return magic == BTRFS_SUPER_MAGIC || magic == kZfsMagic || magic == kBcachefsMagic;
}

// Makes sure that writing `size` bytes from the start cannot run out of room half-way: every
// block of the new length is allocated, holes of a sparse file included, and the old bytes
// stay as they are. Where the file system cannot allocate ahead, or writes changed blocks
// elsewhere, it must at least have that much room free. An allocation that grew the file but
// then fails, or is not enough, gives the file its old length back (should even that fail, the
// old bytes are all still there, only followed by zeros). Returns the file's length after it.
std::uint64_t Reserve(int fd, std::uint64_t size, off_t old_size) {
  const auto old_length = static_cast<std::uint64_t>(old_size);
  if (size == 0) return old_length;
  if (CopiesOnWrite(fd) && !HasRoomFor(fd, size)) ThrowWriteError(ENOSPC);
  if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0) return std::max(old_length, size);
  const int error = errno;
  if (error == EOPNOTSUPP && HasRoomFor(fd, size)) return old_length;
  [[maybe_unused]] const bool restored = ::ftruncate(fd, old_size) == 0;
  ThrowWriteError(error == EOPNOTSUPP ? ENOSPC : error);
}

void WriteAt(int fd, std::string_view block, std::uint64_t offset) {
  while (!block.empty()) {
    const ssize_t put = ::pwrite(fd, block.data(), block.size(), static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ThrowWriteError(put < 0 ? errno : ENOSPC);
    block.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
}

// Another run of this program rewriting the same file waits for this one to finish.
class TFileLock {
 public:
  explicit TFileLock(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~TFileLock() { ::flock(fd_, LOCK_UN); }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

void RewriteInPlace(int fd, const struct stat& expected, std::uint64_t size,
                    const TContentReplay& replay) {
  const TFileLock lock(fd);
  // From the first change to the file until it is whole again, a signal that would end the
  // program waits.
  const THeldBackTermination held_back;
  struct stat old {};
  if (::fstat(fd, &old) != 0) ThrowWriteError(errno);
  // An editor's save or an append since the new content was made would be overwritten.
  if (!Untouched(old, expected)) ThrowIoError(kFileChangedMeanwhile);
  if (!FitsFileSizeLimit(size)) ThrowWriteError(EFBIG);
  const TWriteStrippedPrivileges privileges(fd, old);
  // Refused as an access right, which the window reports as such ("Access denied").
  if (!privileges.CanRestore()) ThrowIoError(EACCES);
  const std::uint64_t reserved_length = Reserve(fd, size, old.st_size);
  // An append or a cut by another program meanwhile shows in the length.
  struct stat reserved {};
  if (::fstat(fd, &reserved) != 0) ThrowWriteError(errno);
  if (static_cast<std::uint64_t>(reserved.st_size) != reserved_length) {
    ThrowIoError(kFileChangedMeanwhile);
  }
  std::uint64_t written = 0;
  replay([&](std::string_view block) {
    WriteAt(fd, block, written);
    written += block.size();
  });
  if (written != size) ThrowWriteError(EIO);  // the content changed under us
  // Files of proc and sysfs report no length and cannot be cut; there is nothing to cut either.
  if (static_cast<std::uint64_t>(old.st_size) > size &&
      ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ThrowWriteError(errno);
  }
  if (!privileges.Restore(fd)) ThrowIoError(errno);
  // EINVAL: a file of a kind that has nothing to flush.
  if (::fsync(fd) != 0 && errno != EINVAL) ThrowWriteError(errno);
}

}  // namespace splitta::conversion
