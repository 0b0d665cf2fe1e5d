// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

namespace splitta::conversion {

// What a file that takes the place of another must carry over from it, so that the new content
// is the only difference: owner and group, permission bits, access control list and extended
// attributes. Each returns false when something could not be carried over; the caller then
// keeps the old file and writes into it instead.

// Gives the file on `to_fd` the owner and group in `old`. Only a privileged process may give a
// file to another user, so for others this holds only when the owner is already theirs.
bool TakeOwnerAndGroup(int to_fd, const struct stat& old);

// Copies the permission bits (set-user-ID, set-group-ID and sticky included), the access
// control list and the extended attributes of the file on `from_fd`, whose mode is `old_mode`,
// to the file on `to_fd`. Call it after the last write: writing clears set-user-ID bits.
bool CopyPermissionsAndAttributes(int from_fd, int to_fd, mode_t old_mode);

}  // namespace splitta::conversion
