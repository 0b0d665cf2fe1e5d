// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <utility>

// The one place where system calls are repeated: an interrupted call is made again at once; a
// read or write that reports EAGAIN is made again once the descriptor is ready. Nothing else in
// the program writes a retry loop. Each returns what the system call returns, with errno set on
// failure.
namespace splitta::files {

// Owns one open file descriptor and closes it exactly once.
class TFileDescriptor {
 public:
  TFileDescriptor() noexcept = default;
  explicit TFileDescriptor(int fd) noexcept : fd_(fd) {}
  ~TFileDescriptor() { Close(); }

  TFileDescriptor(TFileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TFileDescriptor& operator=(TFileDescriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;

  int Get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Closes now. close is never repeated: after EINTR Linux has released the descriptor
  // already, and a repeat could close one that another thread has just been given.
  void Close() noexcept;

 private:
  int fd_ = -1;
};

int OpenRepeating(const char* path, int flags, mode_t mode = 0) noexcept;
int OpenAtRepeating(int directory_fd, const char* name, int flags, mode_t mode = 0) noexcept;
// A directory held by a descriptor that only names it (O_PATH): enough for the *at calls under
// it, for fstat and for a change watch, and granted without the right to list it. Empty, with
// errno set, when the path is no directory that can be reached.
TFileDescriptor OpenDirectoryPath(const char* path) noexcept;
ssize_t ReadRepeating(int fd, void* buffer, std::size_t size) noexcept;
// A read of a non-blocking descriptor that returns what is there: EAGAIN when nothing is.
ssize_t ReadAvailable(int fd, void* buffer, std::size_t size) noexcept;
ssize_t WriteRepeating(int fd, const void* buffer, std::size_t size) noexcept;
ssize_t PreadRepeating(int fd, void* buffer, std::size_t size, off_t offset) noexcept;
ssize_t PwriteRepeating(int fd, const void* buffer, std::size_t size, off_t offset) noexcept;
// flock; with LOCK_NB a lock held elsewhere fails with EWOULDBLOCK, which is the caller's to
// judge, not repeated.
int LockRepeating(int fd, int operation) noexcept;
int FsyncRepeating(int fd) noexcept;
int PollRepeating(struct pollfd* entries, nfds_t count, int timeout) noexcept;

}  // namespace splitta::files
