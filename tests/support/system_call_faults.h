// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace splitta::testing {

// Faults injected into the system calls of the test executable that links
// system_call_faults.cpp: it defines fsync, fallocate, open, openat, inotify_add_watch, fstatfs,
// statfs, pread and pwrite (and their 64-bit names), and sigaction, linkat, fstatat, renameat and
// syncfs itself, and they forward to the C library's unless told otherwise. Only for tests that run
// single-threaded or in a child.
class TInjectedFaults {
 public:
  TInjectedFaults() = default;
  // Every fault is cleared again.
  ~TInjectedFaults();
  TInjectedFaults(const TInjectedFaults&) = delete;
  TInjectedFaults& operator=(const TInjectedFaults&) = delete;

  // fsync fails with this errno (0: it works).
  void FailFsync(int errno_value);
  // fsync fails with this errno for a directory only; files are flushed.
  void FailDirectoryFsync(int errno_value);
  // openat refuses O_TMPFILE with EOPNOTSUPP, as file systems without nameless files do.
  void RefuseUnnamedFiles();
  // The next time `path` is opened for writing, `replacement` is renamed over it right after
  // the open, as an editor's save that lands between opening a file and looking at its name.
  void ReplaceAfterOpen(const std::string& path, const std::string& replacement);
  // open fails with this errno for a directory opened only as a place (O_PATH).
  void FailDirectoryPlaces(int errno_value);
  // Making a temporary file in `directory` (openat with O_TMPFILE, or O_CREAT and O_EXCL) fails
  // with this errno the next `times` times, as a file system out of inodes or a process out of
  // descriptors would; a negative `times` fails it for good.
  void FailTemporaryFiles(const std::string& directory, int errno_value, int times = -1);
  // fallocate raises this signal once it has allocated (0: it does not).
  void RaiseAfterFallocate(int signal_number);
  // Once fallocate has allocated, the file's length changes by `bytes` (more or fewer), as
  // when another program appends to the file or cuts it right then.
  void ChangeLengthAfterFallocate(off_t bytes);
  // fallocate fails with this errno, as on a file system that cannot allocate ahead.
  void FailFallocate(int errno_value);
  // fstatfs and statfs report plenty of free room, whatever there is.
  void OverstateFreeRoom();
  // pwrite writes `bytes` more in all, then fails with this errno.
  void FailWritesAfter(std::size_t bytes, int errno_value);
  // pread returns zeros in place of the bytes it read, as a faulty driver may.
  void ZeroReads();
  // inotify_add_watch fails (ENOSPC), as when the limit of watches is reached.
  void FailWatches();
  // Records from now on, in order, which of sigaction, linkat, fstatat, renameat, fsync and
  // syncfs are called: what a program does between looking at a file and renaming over it, and
  // how it flushes.
  void RecordCalls();
  static std::vector<std::string> RecordedCalls();
  // The file systems (their devices) that syncfs was asked to flush since RecordCalls(), in
  // order.
  static std::vector<dev_t> SyncedFileSystems();
};

}  // namespace splitta::testing
