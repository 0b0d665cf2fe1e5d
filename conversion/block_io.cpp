// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/block_io.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "conversion/file_descriptor.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

// Block input and output on file descriptors, with failures turned into exceptions. ReadBlock and
// WriteBlock go through the repeating calls, while CopyFromStart keeps its own offset and retry
// loop.
constexpr std::size_t kCopyBlock = std::size_t{512} * 1024;

}  // namespace

std::size_t ReadBlock(int fd, char* buffer, std::size_t size) {
  const ssize_t got = ReadRepeating(fd, buffer, size);
  if (got < 0) ThrowIoError(errno);
  return static_cast<std::size_t>(got);
}

void WriteBlock(int fd, std::string_view block) {
  while (!block.empty()) {
    const ssize_t put = WriteRepeating(fd, block.data(), block.size());
    // A write of 0 bytes sets no errno, so ENOSPC stands in for it; going on instead could loop
    // forever.
    if (put <= 0) ThrowWriteError(put < 0 ? errno : ENOSPC);
    block.remove_prefix(static_cast<std::size_t>(put));
  }
}

void CopyFromStart(int fd, const TBlockSink& write) {
  const auto block = std::make_unique_for_overwrite<char[]>(kCopyBlock);
  for (off_t offset = 0;;) {
    // pread takes an explicit offset and leaves the file position alone. A short read is harmless,
    // as the offset advances by what came.
    const ssize_t got = ::pread(fd, block.get(), kCopyBlock, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowIoError(errno);
    if (got == 0) return;
    write({block.get(), static_cast<std::size_t>(got)});
    offset += got;
  }
}

}  // namespace splitta::conversion
