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

// Makes a read or write (`call`), repeating it at once when a signal interrupts it, and once
// `fd` is ready for `events` when it reports EAGAIN.
template <typename TCall>
ssize_t Repeating(int fd, short events, TCall call) noexcept {
  for (;;) {
    const ssize_t done = call();
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && errno == EAGAIN) {
      AwaitReady(fd, events);
      continue;
    }
    return done;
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
  return Repeating(fd, POLLIN, [&] { return ::read(fd, buffer, size); });
}

ssize_t WriteRepeating(int fd, const void* buffer, std::size_t size) noexcept {
  return Repeating(fd, POLLOUT, [&] { return ::write(fd, buffer, size); });
}

}  // namespace splitta::conversion
