// SPDX-License-Identifier: GPL-3.0-or-later
// Definitions of system calls that take the place of the C library's in the executable that
// links this file, so that tests can make them fail on purpose. The fortified C library headers
// define open, openat and pread as inline wrappers of their own.
#undef _FORTIFY_SOURCE

#include "tests/support/system_call_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace splitta::testing {
namespace {

// Interposes on system calls and lets a test bend their outcome. The setters store settings in
// process-wide globals; each extern "C" wrapper looks up the next definition of its symbol,
// consults the settings, and then fails with an errno, changes arguments or results, records the
// call or simply forwards it. Zero or false means no fault, so calls behave normally until
// something is set. The destructor of TInjectedFaults switches everything off, and because the
// state is shared, destroying one such object also ends the faults set through another.
std::atomic<int> fsync_error{0};
std::atomic<int> directory_fsync_error{0};
std::atomic<bool> refuse_unnamed_files{false};
std::atomic<int> directory_place_error{0};
std::atomic<int> temporary_file_error{0};
// A positive value counts down to 0, where the failures stop; a negative one is not decremented,
// so the failures continue until the reset.
std::atomic<int> temporary_file_failures_left{0};
// Device and inode together identify the directory, whatever path or descriptor the caller reached
// it by.
std::atomic<dev_t> temporary_file_device{0};
std::atomic<ino_t> temporary_file_inode{0};
std::atomic<int> signal_after_fallocate{0};
std::atomic<off_t> length_change_after_fallocate{0};
// While replace_after_open is set, the path whose next open for writing is followed by the
// rename of the replacement over it. Fixed arrays, set before the call they concern.
char replaced_path[PATH_MAX];
char replacement_path[PATH_MAX];
std::atomic<bool> replace_after_open{false};
std::atomic<int> fallocate_error{0};
std::atomic<bool> overstate_free_room{false};
std::atomic<int> write_error{0};
// Bytes that may still be written, summed over all descriptors. It has no effect while write_error
// is 0.
std::atomic<std::size_t> write_budget{0};
std::atomic<bool> zero_reads{false};
std::atomic<bool> fail_watches{false};
std::atomic<bool> record_calls{false};
// Names of recorded calls; a fixed array, since a signal handler may make one.
constexpr std::size_t kRecordedCalls = 4096;
// Holds the pointers themselves, so the names must have static lifetime; the wrappers pass string
// literals.
const char* recorded_calls[kRecordedCalls];
// Counts calls beyond the end of the array too, so readers must clamp it.
std::atomic<std::size_t> recorded_count{0};
constexpr std::size_t kRecordedSyncs = 64;
dev_t synced_devices[kRecordedSyncs];
std::atomic<std::size_t> synced_count{0};

void Record(const char* name) {
  if (!record_calls) return;
  // The atomic increment reserves a separate slot for each caller, even if a signal handler
  // interrupts between this line and the store. Once 4096 slots are taken, further calls are
  // counted but not stored.
  const std::size_t index = recorded_count++;
  if (index < kRecordedCalls) recorded_calls[index] = name;
}

// What fstatfs and statfs claim is free when told to overstate it: far more than any test
// writes, and than any small file system holds.
constexpr std::uint64_t kPlentyOfBlocks = std::uint64_t{1} << 40;

template <typename TFunction>
TFunction* Next(const char* name) {
  // RTLD_NEXT searches only the objects loaded after this one. An ordinary lookup could find the
  // wrapper itself and recurse without end.
  return reinterpret_cast<TFunction*>(::dlsym(RTLD_NEXT, name));
}

bool IsDirectory(int fd) {
  struct stat state {};
  // A descriptor that fstat rejects counts as no directory, so the real fsync gets to report the
  // error.
  return ::fstat(fd, &state) == 0 && S_ISDIR(state.st_mode);
}

// Whether an openat with `flags` in `directory_fd` makes a temporary file that is to fail now;
// counts the failure.
bool FailsAsTemporaryFile(int directory_fd, int flags) {
  if (temporary_file_error == 0) return false;
  // O_TMPFILE contains the bit of O_DIRECTORY, so all its bits must be compared; a plain test for
  // nonzero would also match an ordinary directory open.
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  // The other way to make a temporary file: a named one that must not exist yet.
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (!unnamed && !exclusive) return false;
  struct stat directory {};
  // AT_FDCWD is not a real descriptor, so fstat fails on it and calls relative to the working
  // directory go through.
  if (::fstat(directory_fd, &directory) != 0 || directory.st_dev != temporary_file_device ||
      directory.st_ino != temporary_file_inode) {
    return false;
  }
  if (temporary_file_failures_left == 0) return false;
  // With times = 2, the first matching call leaves 1 and the second leaves 0, and both fail; the
  // third finds 0 above and goes through.
  if (temporary_file_failures_left > 0) --temporary_file_failures_left;
  return true;
}

template <typename TStatfs>
void Overstate(TStatfs& room) {
  // A file system that reports no blocks in total keeps its own figures, so callers still see it
  // as one without a known size.
  if (!overstate_free_room || room.f_blocks == 0) return;
  room.f_bfree = room.f_bavail = kPlentyOfBlocks;
}

// Cuts a write to what the budget still allows; false when nothing is left, with errno set.
bool WithinBudget(std::size_t& size) {
  if (write_error == 0) return true;
  const std::size_t left = write_budget;
  if (left == 0) {
    errno = write_error;
    return false;
  }
  // With a budget of 10, a write of 6 passes whole, the next write of 6 is cut to 4, and the one
  // after it fails. The budget is charged before the real write, so it shrinks even if that write
  // fails or comes up short.
  size = std::min(size, left);
  write_budget -= size;
  return true;
}

template <typename TResult>
TResult Zeroed(TResult got, void* buffer) {
  // Clears just the bytes that were read and keeps their count, so end of file and errors look as
  // they would without the fault.
  if (zero_reads && got > 0) std::memset(buffer, 0, static_cast<std::size_t>(got));
  return got;
}

}  // namespace

// The directory's identity and the replacement paths may stay, because they are ignored while
// temporary_file_error is 0 and replace_after_open is false.
TInjectedFaults::~TInjectedFaults() {
  fsync_error = 0;
  directory_fsync_error = 0;
  refuse_unnamed_files = false;
  directory_place_error = 0;
  temporary_file_error = 0;
  temporary_file_failures_left = 0;
  signal_after_fallocate = 0;
  length_change_after_fallocate = 0;
  replace_after_open = false;
  fallocate_error = 0;
  overstate_free_room = false;
  write_error = 0;
  write_budget = 0;
  zero_reads = false;
  fail_watches = false;
  record_calls = false;
  recorded_count = 0;
  synced_count = 0;
}

void TInjectedFaults::FailFsync(int errno_value) { fsync_error = errno_value; }

void TInjectedFaults::FailDirectoryFsync(int errno_value) { directory_fsync_error = errno_value; }

void TInjectedFaults::RefuseUnnamedFiles() { refuse_unnamed_files = true; }

void TInjectedFaults::FailDirectoryPlaces(int errno_value) { directory_place_error = errno_value; }

void TInjectedFaults::FailTemporaryFiles(const std::string& directory, int errno_value, int times) {
  struct stat state {};
  // If the directory cannot be examined, no fault is set.
  if (::stat(directory.c_str(), &state) != 0) return;
  temporary_file_device = state.st_dev;
  temporary_file_inode = state.st_ino;
  temporary_file_failures_left = times;
  // Stored last because it arms the check: an openat on another thread must not see it before the
  // identity and the count are in place.
  temporary_file_error = errno_value;
}

void TInjectedFaults::RaiseAfterFallocate(int signal_number) {
  signal_after_fallocate = signal_number;
}

void TInjectedFaults::ChangeLengthAfterFallocate(off_t bytes) {
  length_change_after_fallocate = bytes;
}

void TInjectedFaults::ReplaceAfterOpen(const std::string& path, const std::string& replacement) {
  // A path that leaves no room for the terminating zero is refused, and the fault stays off.
  if (path.size() >= sizeof replaced_path || replacement.size() >= sizeof replacement_path) return;
  std::strcpy(replaced_path, path.c_str());
  std::strcpy(replacement_path, replacement.c_str());
  // Set only after both paths are complete, since the open wrapper reads them as soon as it sees
  // the flag.
  replace_after_open = true;
}

void TInjectedFaults::FailFallocate(int errno_value) { fallocate_error = errno_value; }

void TInjectedFaults::OverstateFreeRoom() { overstate_free_room = true; }

void TInjectedFaults::FailWritesAfter(std::size_t bytes, int errno_value) {
  // The budget goes first; armed the other way round, a write in between would meet the old
  // budget.
  write_budget = bytes;
  write_error = errno_value;
}

void TInjectedFaults::ZeroReads() { zero_reads = true; }

void TInjectedFaults::FailWatches() { fail_watches = true; }

void TInjectedFaults::RecordCalls() {
  // Both counters restart before recording begins, so each call to this function starts a new
  // list.
  recorded_count = 0;
  synced_count = 0;
  record_calls = true;
}

std::vector<dev_t> TInjectedFaults::SyncedFileSystems() {
  const std::size_t count = std::min<std::size_t>(synced_count, kRecordedSyncs);
  return std::vector<dev_t>(synced_devices, synced_devices + count);
}

std::vector<std::string> TInjectedFaults::RecordedCalls() {
  const std::size_t count = std::min<std::size_t>(recorded_count, kRecordedCalls);
  return std::vector<std::string>(recorded_calls, recorded_calls + count);
}

}  // namespace splitta::testing

using splitta::testing::Next;

extern "C" int fsync(int fd) {
  // The lookup runs once, on the first call, and its result is kept.
  static auto* const next = Next<int(int)>("fsync");
  // Recorded before any fault is applied, so a failed fsync shows up in the list as well.
  splitta::testing::Record("fsync");
  if (const int error = splitta::testing::fsync_error.load(); error != 0) {
    errno = error;
    return -1;
  }
  // Reached only when no general fsync error is set, which therefore takes precedence for
  // directories too.
  if (const int error = splitta::testing::directory_fsync_error.load();
      error != 0 && splitta::testing::IsDirectory(fd)) {
    errno = error;
    return -1;
  }
  return next(fd);
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
  static auto* const next = Next<int(int, int, off_t, off_t)>("fallocate");
  if (const int error = splitta::testing::fallocate_error.load(); error != 0) {
    errno = error;
    return -1;
  }
  const int result = next(fd, mode, offset, length);
  // exchange takes the change and clears it, so it affects one call only. A file of 4096 bytes
  // after the real call, with a change of -96, ends at 4000.
  if (const off_t change = splitta::testing::length_change_after_fallocate.exchange(0);
      change != 0 && result == 0) {
    // A fault that cannot be made would let the test pass for the wrong reason.
    struct stat state {};
    if (::fstat(fd, &state) != 0 || ::ftruncate(fd, state.st_size + change) != 0) std::abort();
  }
  // Not cleared here, so the signal follows every fallocate until the reset. Unless it is blocked,
  // raise runs the handler before returning, which places it between the allocation and whatever
  // the caller does next.
  if (const int signal_number = splitta::testing::signal_after_fallocate.load();
      signal_number != 0) {
    const int saved_errno = errno;
    ::raise(signal_number);
    // The handler may change errno, and the caller must still see the value that fallocate left.
    errno = saved_errno;
  }
  return result;
}

extern "C" int openat(int directory_fd, const char* path, int flags, ...) {
  static auto* const next = Next<int(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  // The mode argument is passed only when a file may be created; reading it in other cases would
  // be undefined behavior. Otherwise the 0 is forwarded and ignored.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && splitta::testing::refuse_unnamed_files) {
    // The error of a file system that does not support O_TMPFILE, so the caller meets the
    // condition it would find there.
    errno = EOPNOTSUPP;
    return -1;
  }
  if (splitta::testing::FailsAsTemporaryFile(directory_fd, flags)) {
    errno = splitta::testing::temporary_file_error;
    return -1;
  }
  return next(directory_fd, path, flags, mode);
}

extern "C" int open(const char* path, int flags, ...) {
  static auto* const next = Next<int(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  const int error = splitta::testing::directory_place_error.load();
  // Needs both flags, so ordinary opens, and directories opened for listing without O_PATH, are
  // unaffected.
  if (error != 0 && (flags & O_PATH) != 0 && (flags & O_DIRECTORY) != 0) {
    errno = error;
    return -1;
  }
  const int fd = next(path, flags, mode);
  // Only a successful open for writing triggers the rename, and the path must match as text:
  // another spelling of the same file does not count.
  if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY && splitta::testing::replace_after_open &&
      std::strcmp(path, splitta::testing::replaced_path) == 0) {
    // Cleared first so that the replacement happens once. The returned descriptor still refers to
    // the old file, while the path now names the replacement.
    splitta::testing::replace_after_open = false;
    const int saved_errno = errno;
    ::rename(splitta::testing::replacement_path, path);
    errno = saved_errno;
  }
  return fd;
}

extern "C" int inotify_add_watch(int fd, const char* path, std::uint32_t mask) {
  static auto* const next = Next<int(int, const char*, std::uint32_t)>("inotify_add_watch");
  if (splitta::testing::fail_watches) {
    // What the kernel reports when the user's limit of inotify watches is reached.
    errno = ENOSPC;
    return -1;
  }
  return next(fd, path, mask);
}

extern "C" int fstatfs(int fd, struct statfs* room) {
  static auto* const next = Next<int(int, struct statfs*)>("fstatfs");
  const int result = next(fd, room);
  // On failure the structure may not have been filled in, so it is left alone.
  if (result == 0) splitta::testing::Overstate(*room);
  return result;
}

// Code built for 64-bit file offsets can bind to this name instead, so both need a wrapper; the
// template handles either structure.
extern "C" int fstatfs64(int fd, struct statfs64* room) {
  static auto* const next = Next<int(int, struct statfs64*)>("fstatfs64");
  const int result = next(fd, room);
  if (result == 0) splitta::testing::Overstate(*room);
  return result;
}

extern "C" int statfs(const char* path, struct statfs* room) {
  static auto* const next = Next<int(const char*, struct statfs*)>("statfs");
  const int result = next(path, room);
  if (result == 0) splitta::testing::Overstate(*room);
  return result;
}

extern "C" int statfs64(const char* path, struct statfs64* room) {
  static auto* const next = Next<int(const char*, struct statfs64*)>("statfs64");
  const int result = next(path, room);
  if (result == 0) splitta::testing::Overstate(*room);
  return result;
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static auto* const next = Next<ssize_t(int, const void*, size_t, off_t)>("pwrite");
  // The size is shortened in place, so the caller sees a genuine short write before the failure.
  if (!splitta::testing::WithinBudget(size)) return -1;
  return next(fd, buffer, size, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
  static auto* const next = Next<ssize_t(int, const void*, size_t, off64_t)>("pwrite64");
  if (!splitta::testing::WithinBudget(size)) return -1;
  return next(fd, buffer, size, offset);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static auto* const next = Next<ssize_t(int, void*, size_t, off_t)>("pread");
  return splitta::testing::Zeroed(next(fd, buffer, size, offset), buffer);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
  static auto* const next = Next<ssize_t(int, void*, size_t, off64_t)>("pread64");
  return splitta::testing::Zeroed(next(fd, buffer, size, offset), buffer);
}

extern "C" int sigaction(int signal_number, const struct sigaction* action,
                         struct sigaction* old_action) {
  static auto* const next = Next<int(int, const struct sigaction*, struct sigaction*)>("sigaction");
  // Recorded before the call, so the list shows the order of attempts, whether or not they
  // succeed.
  splitta::testing::Record("sigaction");
  return next(signal_number, action, old_action);
}

extern "C" int linkat(int from_directory, const char* from, int to_directory, const char* to,
                      int flags) {
  static auto* const next = Next<int(int, const char*, int, const char*, int)>("linkat");
  splitta::testing::Record("linkat");
  return next(from_directory, from, to_directory, to, flags);
}

extern "C" int renameat(int from_directory, const char* from, int to_directory, const char* to) {
  static auto* const next = Next<int(int, const char*, int, const char*)>("renameat");
  splitta::testing::Record("renameat");
  return next(from_directory, from, to_directory, to);
}

extern "C" int fstatat(int directory_fd, const char* path, struct stat* state, int flags) {
  static auto* const next = Next<int(int, const char*, struct stat*, int)>("fstatat");
  splitta::testing::Record("fstatat");
  return next(directory_fd, path, state, flags);
}

extern "C" int fstatat64(int directory_fd, const char* path, struct stat64* state, int flags) {
  static auto* const next = Next<int(int, const char*, struct stat64*, int)>("fstatat64");
  // Recorded under the plain name, so a test finds the same entry whichever of the two symbols the
  // code was linked to.
  splitta::testing::Record("fstatat");
  return next(directory_fd, path, state, flags);
}

extern "C" int syncfs(int fd) {
  static auto* const next = Next<int(int)>("syncfs");
  splitta::testing::Record("syncfs");
  struct stat state {};
  // The file system is identified through its device number, noted before the sync and regardless
  // of its result. Past 64 entries only the count grows.
  if (splitta::testing::record_calls && ::fstat(fd, &state) == 0) {
    const std::size_t index = splitta::testing::synced_count++;
    if (index < splitta::testing::kRecordedSyncs)
      splitta::testing::synced_devices[index] = state.st_dev;
  }
  return next(fd);
}
