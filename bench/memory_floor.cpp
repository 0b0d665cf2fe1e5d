// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/memory_floor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace splitta::bench {
namespace {

// Copies a file with plain system calls through two heap buffers, turning each failed call into an
// exception that carries errno and the path. The input is read in full and closed before the
// output is opened and truncated, so both paths may name the same file. A small owner class closes
// the descriptors when an exception cuts the copy short.
[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Owns one open file descriptor.
class FileDescriptor {
 public:
  FileDescriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags, 0666)) {
    if (fd_ < 0) ThrowErrno(path);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int Get() const { return fd_; }

  // Closes now, so that a failing close (delayed write errors) is reported.
  void Close(const std::string& path) {
    const int fd = fd_;
    // Cleared before the close, so that the destructor does not close the same number again if
    // ThrowErrno throws.
    fd_ = -1;
    if (::close(fd) != 0) ThrowErrno(path);
  }

 private:
  int fd_;
};

}  // namespace

void CopyThroughMemory(const std::string& input_path, const std::string& output_path) {
  FileDescriptor input(input_path, O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (::fstat(input.Get(), &status) != 0) ThrowErrno(input_path);
  const auto size = static_cast<std::size_t>(status.st_size);

  // Left uninitialised, which spares a pass of writing zeros over memory that the reads fill
  // anyway.
  auto source = std::make_unique_for_overwrite<char[]>(size);
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::read(input.Get(), source.get() + filled, size - filled);
    // A signal came before any byte was read; `filled` is unchanged, so the same read is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowErrno(input_path);
    if (got == 0) break;  // the file shrank since fstat
    filled += static_cast<std::size_t>(got);
  }
  input.Close(input_path);

  // Sized by what was read, not by fstat, so a file that shrank brings no uninitialised bytes into
  // the output.
  auto result = std::make_unique_for_overwrite<char[]>(filled);
  if (filled > 0) std::memcpy(result.get(), source.get(), filled);

  FileDescriptor output(output_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  std::size_t written = 0;
  while (written < filled) {
    const ssize_t put = ::write(output.Get(), result.get() + written, filled - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) ThrowErrno(output_path);
    written += static_cast<std::size_t>(put);
  }
  output.Close(output_path);
}

}  // namespace splitta::bench
