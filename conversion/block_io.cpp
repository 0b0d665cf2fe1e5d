#include "conversion/block_io.h"

#include <cerrno>

#include "conversion/file_descriptor.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

constexpr std::uint16_t kDiskFull = 101;

}  // namespace

std::size_t ReadBlock(int fd, char* buffer, std::size_t size) {
  const ssize_t got = ReadRepeating(fd, buffer, size);
  if (got < 0) throw TextFileError(IoErrorCodeOf(errno));
  return static_cast<std::size_t>(got);
}

void WriteBlock(int fd, std::string_view block) {
  while (!block.empty()) {
    const ssize_t put = WriteRepeating(fd, block.data(), block.size());
    if (put <= 0) throw TextFileError(kDiskFull);
    block.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace splitta::conversion
