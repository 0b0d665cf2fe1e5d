#include "conversion/in_place_rewrite.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

// A file size limit stops every write that reaches past it, even inside the old length, so a
// new content longer than the limit must be refused before the first byte is written.
bool FitsFileSizeLimit(std::uint64_t size) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         size <= limit.rlim_cur;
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

}  // namespace

void RewriteInPlace(int fd, std::uint64_t size, const TContentReplay& replay) {
  struct stat old {};
  if (::fstat(fd, &old) != 0) ThrowWriteError(errno);
  if (!FitsFileSizeLimit(size)) ThrowWriteError(EFBIG);
  if (size > 0) {
    // Allocates every block of the new length, holes of a sparse file included; the old bytes
    // stay as they are. A failure may have grown the file: it gets its old length back, and
    // should even that fail, the old bytes are all still there, only followed by zeros.
    if (const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size)); error != 0) {
      [[maybe_unused]] const bool restored = ::ftruncate(fd, old.st_size) == 0;
      ThrowWriteError(error);
    }
  }
  std::uint64_t written = 0;
  replay([&](std::string_view block) {
    WriteAt(fd, block, written);
    written += block.size();
  });
  if (written != size) ThrowWriteError(EIO);  // the spool changed under us
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::fsync(fd) != 0) ThrowWriteError(errno);
}

}  // namespace splitta::conversion
