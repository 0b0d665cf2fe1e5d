// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace splitta::testing {

// Makes the calling process unable to watch files, as one is on a desktop whose programs have
// used up the inotify instances of its user: it moves into a user namespace of its own (the same
// user and group inside) whose limit of inotify instances is 0. Nothing else changes for it,
// and no other process is touched. Only system calls and the formatting of two numbers, so that
// it may run between fork and exec.
// Returns false when the system does not allow it.
bool GiveUpChangeWatches() noexcept;

}  // namespace splitta::testing
