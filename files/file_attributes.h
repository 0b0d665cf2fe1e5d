// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <string>

namespace splitta::files {

// What a file that takes the place of another must carry over from it, so that the new content
// is the only difference: owner and group, permission bits, access control list and extended
// attributes. Each throws TFileError (a write step) when something could not be carried over;
// when that is known before any byte is written, the caller keeps the old file and writes into
// it instead.

// Gives the file on `to_fd` the owner and group in `old`. Only a privileged process may give a
// file to another user, so for others this holds only when the owner is already theirs.
void TakeOwnerAndGroup(int to_fd, const struct stat& old);

// Copies the permission bits (set-user-ID, set-group-ID and sticky included), the access
// control list and the extended attributes of the file on `from_fd`, whose mode is `old_mode`,
// to the file on `to_fd`, and checks that the permission bits hold there. Call it after the
// last write: writing clears set-user-ID bits.
void CopyPermissionsAndAttributes(int from_fd, int to_fd, mode_t old_mode);

// What the kernel takes from a file when it is written to or cut: the set-user-ID and
// set-group-ID bits (unless the writer may keep them) and the file capabilities. A file that is
// overwritten in place must get them back afterwards.
class TWriteStrippedPrivileges {
 public:
  // Reads them from the file open on `fd`, whose state is `status`.
  TWriteStrippedPrivileges(int fd, const struct stat& status);

  // Whether this process may give them back: giving capabilities needs a privileged process,
  // and setting the bits needs the file's owner, and for set-group-ID a member of its group.
  bool CanRestore() const;

  // Gives them back to the file open on `fd`; throws TFileError (a write step) when that failed.
  void Restore(int fd) const;

 private:
  mode_t special_bits_;
  mode_t mode_;
  uid_t owner_;
  gid_t group_;
  std::string capabilities_;  // the raw attribute; empty when the file has none
};

}  // namespace splitta::files
