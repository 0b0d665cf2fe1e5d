// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace splitta::files {

// Leaves a file to another program that holds a lock on it, without waiting: throws
// kLockedByAnotherProgram when another open file holds its flock lock, or any POSIX record lock
// (fcntl, lockf) on any part of it. Otherwise takes the flock lock for the open file on `fd`,
// which holds it until it is closed, so that cooperating programs (flock(1), other runs of this
// one) keep out meanwhile. POSIX locks are only looked at: one taken by this process would go
// with the first descriptor of the file that it closes.
void LeaveIfLocked(int fd);

// The POSIX record locks alone, looked at again just before a file is changed where it lies: a
// program may take one after the file was opened, as it starts to change the file itself.
void LeaveIfRecordLocked(int fd);

}  // namespace splitta::files
