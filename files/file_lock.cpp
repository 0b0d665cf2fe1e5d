// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "files/file_error.h"
#include "files/system_calls.h"

namespace splitta::files {

void LeaveIfLocked(int fd) {
  if (LockRepeating(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) ThrowProblem(TFileStep::kOpen, TFileProblem::kLockedByAnotherProgram);
    ThrowSystemError(TFileStep::kOpen, errno);
  }
  LeaveIfRecordLocked(fd);
}

void LeaveIfRecordLocked(int fd) {
  // Would a write lock on the whole file have to wait? The answer names the lock in the way.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &whole) != 0) {
    // A file system without record locks has none to hold.
    if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP) return;
    ThrowSystemError(TFileStep::kOpen, errno);
  }
  if (whole.l_type != F_UNLCK)
    ThrowProblem(TFileStep::kOpen, TFileProblem::kLockedByAnotherProgram);
}

}  // namespace splitta::files
