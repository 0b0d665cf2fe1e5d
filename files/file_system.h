// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace splitta::files {

// What the file system a file is on, and the file's place in its mount, mean for putting new
// content into it: every quirk that is known from the file system's kind, decided once per
// output file from one probe (an fstatfs and a statx of the open file) and handed to each part
// that acts on it. Two quirks are told only by trying, and are tried where the attempt is made
// anyway (TTemporaryFile): a file system without nameless files, and one without links.
struct TFileSystemTraits {
  // Its files hold no data of their own, and each write to one is a command to the kernel
  // (proc, sysfs, cgroup, debugfs ...), though they look like regular files.
  bool pseudo = false;
  // Every changed block is written to a new place, so an overwrite needs free room too.
  bool copies_on_write = false;
  // Its files are kept by a daemon or on another machine (FUSE, NFS, SMB, 9p, Ceph, AFS): a
  // syncfs is not known to reach where they are kept, and each file is flushed by itself; no
  // change watch sees a change made behind it, and its attributes may come from a cache.
  bool remote = false;
  // It counts blocks of its own, so that room taken by a write stays the file's; proc and sysfs
  // count none.
  bool keeps_blocks = true;
  // The id of the mount the file is reached through, where the system tells it (statx
  // STATX_MNT_ID): an overlay's files report their layer's device, not the overlay's.
  std::optional<std::uint64_t> mount_id;
  // The file is the root of a mount: a file bind-mounted over another.
  bool mount_root = false;
};

// Probes what `fd` is open on; the defaults above where it cannot be told.
TFileSystemTraits ProbeFileSystem(int fd);

}  // namespace splitta::files
