// SPDX-License-Identifier: GPL-3.0-or-later
// Definitions of fsync, fallocate, open and openat that take the place of the C library's in the
// executable that links this file, so that tests can make them fail on purpose. The fortified C
// library headers define open and openat as inline wrappers of their own.
#undef _FORTIFY_SOURCE

#include "tests/support/system_call_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace splitta::testing {
namespace {

std::atomic<int> fsync_error{0};
std::atomic<bool> refuse_unnamed_files{false};
std::atomic<int> directory_place_error{0};
std::atomic<int> signal_after_fallocate{0};

template <typename TFunction>
TFunction* Next(const char* name) {
  return reinterpret_cast<TFunction*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

TInjectedFaults::~TInjectedFaults() {
  fsync_error = 0;
  refuse_unnamed_files = false;
  directory_place_error = 0;
  signal_after_fallocate = 0;
}

void TInjectedFaults::FailFsync(int errno_value) { fsync_error = errno_value; }

void TInjectedFaults::RefuseUnnamedFiles() { refuse_unnamed_files = true; }

void TInjectedFaults::FailDirectoryPlaces(int errno_value) { directory_place_error = errno_value; }

void TInjectedFaults::RaiseAfterFallocate(int signal_number) {
  signal_after_fallocate = signal_number;
}

}  // namespace splitta::testing

extern "C" int fsync(int fd) {
  static auto* const next = splitta::testing::Next<int(int)>("fsync");
  if (const int error = splitta::testing::fsync_error.load(); error != 0) {
    errno = error;
    return -1;
  }
  return next(fd);
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
  static auto* const next = splitta::testing::Next<int(int, int, off_t, off_t)>("fallocate");
  const int result = next(fd, mode, offset, length);
  if (const int signal_number = splitta::testing::signal_after_fallocate.load();
      signal_number != 0) {
    const int saved_errno = errno;
    ::raise(signal_number);
    errno = saved_errno;
  }
  return result;
}

extern "C" int openat(int directory_fd, const char* path, int flags, ...) {
  static auto* const next = splitta::testing::Next<int(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && splitta::testing::refuse_unnamed_files) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return next(directory_fd, path, flags, mode);
}

extern "C" int open(const char* path, int flags, ...) {
  static auto* const next = splitta::testing::Next<int(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  const int error = splitta::testing::directory_place_error.load();
  if (error != 0 && (flags & O_PATH) != 0 && (flags & O_DIRECTORY) != 0) {
    errno = error;
    return -1;
  }
  return next(path, flags, mode);
}
