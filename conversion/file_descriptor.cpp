// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace splitta::conversion {
namespace {

// Waits until a descriptor that reported EAGAIN is ready again, rather than asking it over and
// over: a non-blocking standard stream must not cost a whole processor while it is full.
void AwaitReady(int fd, short events) noexcept {
  pollfd entry{fd, events, 0};
  while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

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
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {
      AwaitReady(fd, POLLIN);
      continue;
    }
    return got;
  }
}

ssize_t WriteRepeating(int fd, const void* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t put = ::write(fd, buffer, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      AwaitReady(fd, POLLOUT);
      continue;
    }
    return put;
  }
}

}  // namespace splitta::conversion
