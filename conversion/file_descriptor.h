// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <utility>

namespace splitta::conversion {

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

  // Closes now; a failure of close is not reported, there is nothing left to do about it.
  void Close() noexcept;

 private:
  int fd_ = -1;
};

// The system calls as the file steps use them: an interrupted call is repeated at once; a read
// or write that reports EAGAIN is repeated once the descriptor is ready. Each returns what the
// system call returns, with errno set on failure.
int OpenRepeating(const char* path, int flags, mode_t mode = 0) noexcept;
int OpenAtRepeating(int directory_fd, const char* name, int flags, mode_t mode = 0) noexcept;
ssize_t ReadRepeating(int fd, void* buffer, std::size_t size) noexcept;
ssize_t WriteRepeating(int fd, const void* buffer, std::size_t size) noexcept;

}  // namespace splitta::conversion
