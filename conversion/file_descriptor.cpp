#include "conversion/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace splitta::conversion {

void TFileDescriptor::Close() noexcept {
  if (fd_ < 0) return;
  // An interrupted close is repeated like every other call; the repeat then finds the
  // descriptor already released, which is harmless in this single-threaded program.
  while (::close(fd_) != 0 && errno == EINTR) {
  }
  fd_ = -1;
}

int OpenRepeating(const char* path, int flags, mode_t mode) noexcept {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenAtRepeating(int directory_fd, const char* name, int flags, mode_t mode) noexcept {
  int fd;
  do {
    fd = ::openat(directory_fd, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t ReadRepeating(int fd, void* buffer, std::size_t size) noexcept {
  ssize_t got;
  do {
    got = ::read(fd, buffer, size);
  } while (got < 0 && (errno == EINTR || errno == EAGAIN));
  return got;
}

ssize_t WriteRepeating(int fd, const void* buffer, std::size_t size) noexcept {
  ssize_t put;
  do {
    put = ::write(fd, buffer, size);
  } while (put < 0 && (errno == EINTR || errno == EAGAIN));
  return put;
}

}  // namespace splitta::conversion
