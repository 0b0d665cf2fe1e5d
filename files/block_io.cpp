// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/block_io.h"

#include <cerrno>
#include <memory>

#include "files/file_error.h"
#include "files/system_calls.h"

namespace splitta::files {
namespace {

// Moves bytes between descriptors and memory, looping over short transfers except in ReadBlock,
// which returns after one read, and throwing when a call fails.
constexpr std::size_t kCopyBlock = std::size_t{256} * 1024;

}  // namespace

std::size_t ReadBlock(int fd, char* buffer, std::size_t size) {
  const ssize_t got = ReadRepeating(fd, buffer, size);
  if (got < 0) ThrowSystemError(TFileStep::kRead, errno);
  return static_cast<std::size_t>(got);
}

void WriteBlock(int fd, std::string_view block) {
  while (!block.empty()) {
    const ssize_t put = WriteRepeating(fd, block.data(), block.size());
    // A result of 0 sets no errno, so ENOSPC is given instead of a stale value; looping on it
    // might never end.
    if (put <= 0) ThrowSystemError(TFileStep::kWrite, put < 0 ? errno : ENOSPC);
    block.remove_prefix(static_cast<std::size_t>(put));
  }
}

void WriteBlockAt(int fd, std::string_view block, off_t offset) {
  while (!block.empty()) {
    const ssize_t put = PwriteRepeating(fd, block.data(), block.size(), offset);
    if (put <= 0) ThrowSystemError(TFileStep::kWrite, put < 0 ? errno : ENOSPC);
    block.remove_prefix(static_cast<std::size_t>(put));
    // Keeps offset and remainder in step: 4 of 10 bytes put at 100 leave 6 for 104.
    offset += put;
  }
}

void CopyFrom(int fd, off_t offset, const TBlockSink& write) {
  const auto block = std::make_unique_for_overwrite<char[]>(kCopyBlock);
  for (;;) {
    const ssize_t got = PreadRepeating(fd, block.get(), kCopyBlock, offset);
    if (got < 0) ThrowSystemError(TFileStep::kRead, errno);
    if (got == 0) return;
    // The view points into the buffer that the next read overwrites, so `write` must use or copy
    // the bytes before it returns.
    write({block.get(), static_cast<std::size_t>(got)});
    offset += got;
  }
}

}  // namespace splitta::files
