// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace splitta::files {

// What the file system a file is on means for putting new content into it, told once from one
// statfs of the open file.
struct TFileSystem {
  // Its files hold no data of their own, and each write to one is a command to the kernel
  // (proc, sysfs, cgroup, debugfs ...), though they look like regular files.
  bool pseudo = false;
  // Every changed block is written to a new place, so an overwrite needs free room too.
  bool copies_on_write = false;
  // Its files are kept by a daemon or on another machine (FUSE, NFS, SMB, 9p, Ceph, AFS): a
  // syncfs is not known to reach where they are kept, and each file is flushed by itself.
  bool remote = false;
};

// The file system of what `fd` is open on; all false when it cannot be told.
TFileSystem FileSystemOf(int fd);

}  // namespace splitta::files
