// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace splitta::files {
namespace {

// Waits until a descriptor that reported EAGAIN is ready again, rather than asking it over and
// over: a non-blocking standard stream must not cost a whole processor while it is full.
void AwaitReady(int fd, short events) noexcept {
  pollfd entry{fd, events, 0};
  PollRepeating(&entry, 1, -1);
}

// Makes `call` until it is neither interrupted nor, where `events` is not 0, refused with
// EAGAIN; then waits for `fd` to be ready for `events` before the next try.
template <typename TCall>
auto Repeating(int fd, short events, TCall call) noexcept {
  for (;;) {
    const auto done = call();
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && errno == EAGAIN && events != 0) {
      AwaitReady(fd, events);
      continue;
    }
    return done;
  }
}

}  // namespace

void TFileDescriptor::Close() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

int OpenRepeating(const char* path, int flags, mode_t mode) noexcept {
  return Repeating(-1, 0, [&] { return ::open(path, flags, mode); });
}

TFileDescriptor OpenDirectoryPath(const char* path) noexcept {
  return TFileDescriptor(OpenRepeating(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

int OpenAtRepeating(int directory_fd, const char* name, int flags, mode_t mode) noexcept {
  return Repeating(-1, 0, [&] { return ::openat(directory_fd, name, flags, mode); });
}

ssize_t ReadRepeating(int fd, void* buffer, std::size_t size) noexcept {
  return Repeating(fd, POLLIN, [&] { return ::read(fd, buffer, size); });
}

ssize_t ReadAvailable(int fd, void* buffer, std::size_t size) noexcept {
  return Repeating(fd, 0, [&] { return ::read(fd, buffer, size); });
}

ssize_t WriteRepeating(int fd, const void* buffer, std::size_t size) noexcept {
  return Repeating(fd, POLLOUT, [&] { return ::write(fd, buffer, size); });
}

ssize_t PreadRepeating(int fd, void* buffer, std::size_t size, off_t offset) noexcept {
  return Repeating(fd, POLLIN, [&] { return ::pread(fd, buffer, size, offset); });
}

ssize_t PwriteRepeating(int fd, const void* buffer, std::size_t size, off_t offset) noexcept {
  return Repeating(fd, POLLOUT, [&] { return ::pwrite(fd, buffer, size, offset); });
}

int LockRepeating(int fd, int operation) noexcept {
  return Repeating(fd, 0, [&] { return ::flock(fd, operation); });
}

int FsyncRepeating(int fd) noexcept {
  return Repeating(fd, 0, [&] { return ::fsync(fd); });
}

int PollRepeating(struct pollfd* entries, nfds_t count, int timeout) noexcept {
  return Repeating(-1, 0, [&] { return ::poll(entries, count, timeout); });
}

}  // namespace splitta::files
