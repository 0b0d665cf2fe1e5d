// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/mount.h"

namespace splitta::testing {

// The file systems a test can make in an image file and mount.
enum class TImageFileSystem {
  // ext2 with 128-byte inodes, which keep timestamps in whole seconds only, through a loop
  // device: for tests of what coarse timestamps hide. Needs mke2fs and mount.
  kExt2CoarseTimes,
  // ext4 served through FUSE by fuse2fs (e2fsprogs): for tests of what a FUSE daemon does
  // differently from the kernel's own file systems. Needs /dev/fuse, mke2fs and fuse2fs.
  kFuse2fs,
  // FAT served through FUSE by fusefat: a file system without links, nameless files, renames
  // that keep an existing name, or permission bits, and whose files unlinked while open read
  // back as zeros. Needs /dev/fuse, mkfs.vfat (dosfstools) and fusefat.
  kFusefat,
  // btrfs, which writes every changed block anew (copy-on-write), through a loop device, its
  // data and metadata mixed so that a small image is usable. Needs mkfs.btrfs (btrfs-progs)
  // and mount.
  kBtrfs,
};

// A small file system of `kind` made in the image `directory` + ".img" of `size_bytes` and
// mounted on `directory`, which is created (mode 0755). The image goes with the mount.
class TImageMount : public TMount {
 public:
  TImageMount(TImageFileSystem kind, const std::string& directory, std::size_t size_bytes);
  ~TImageMount();

 private:
  std::string image_;
};

template <TImageFileSystem kKind>
class TImageMountOf : public TImageMount {
 public:
  TImageMountOf(const std::string& directory, std::size_t size_bytes)
      : TImageMount(kKind, directory, size_bytes) {}
};
using TExt2LoopMount = TImageMountOf<TImageFileSystem::kExt2CoarseTimes>;
using TFuse2fsMount = TImageMountOf<TImageFileSystem::kFuse2fs>;
using TFusefatMount = TImageMountOf<TImageFileSystem::kFusefat>;
using TBtrfsLoopMount = TImageMountOf<TImageFileSystem::kBtrfs>;

// A directory served again through FUSE by bindfs, as a desktop's FUSE mounts (gvfs, sshfs,
// rclone) serve files that other programs change behind them: a change made in `source` raises
// no inotify event on the mount, and the mount answers attributes from a cache for a second.
// Needs /dev/fuse and bindfs.
class TBindfsMount : public TMount {
 public:
  // Mounts `source`, an existing directory, on `directory`, which is created (mode 0755).
  TBindfsMount(const std::string& source, const std::string& directory);
};

}  // namespace splitta::testing
