// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace splitta::testing {

// Faults injected into the system calls of the test executable that links
// system_call_faults.cpp: it defines fsync, fallocate, open and openat itself, and they forward to
// the C library's unless told otherwise. Only for tests that run single-threaded or in a child.
class TInjectedFaults {
 public:
  TInjectedFaults() = default;
  // Every fault is cleared again.
  ~TInjectedFaults();
  TInjectedFaults(const TInjectedFaults&) = delete;
  TInjectedFaults& operator=(const TInjectedFaults&) = delete;

  // fsync fails with this errno (0: it works).
  void FailFsync(int errno_value);
  // openat refuses O_TMPFILE with EOPNOTSUPP, as file systems without nameless files do.
  void RefuseUnnamedFiles();
  // open fails with this errno for a directory opened only as a place (O_PATH).
  void FailDirectoryPlaces(int errno_value);
  // fallocate raises this signal once it has allocated (0: it does not).
  void RaiseAfterFallocate(int signal_number);
};

}  // namespace splitta::testing
