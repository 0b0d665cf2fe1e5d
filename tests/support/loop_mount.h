// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace splitta::testing {

// A small ext2 file system with 128-byte inodes, which keep timestamps in whole seconds only,
// made in an image file and mounted on a new directory through a loop device: for tests of
// what coarse timestamps hide. Needs root, mke2fs and mount; Mounted() tells whether it worked,
// and Why() why not.
class TExt2LoopMount {
 public:
  // Makes the image `directory` + ".img" of `size_bytes` and mounts it on `directory`, which is
  // created (mode 0755).
  TExt2LoopMount(const std::string& directory, std::size_t size_bytes);
  ~TExt2LoopMount();
  TExt2LoopMount(const TExt2LoopMount&) = delete;
  TExt2LoopMount& operator=(const TExt2LoopMount&) = delete;

  bool Mounted() const noexcept { return mounted_; }
  const std::string& Why() const noexcept { return why_; }

 private:
  std::string directory_;
  std::string image_;
  bool mounted_ = false;
  std::string why_;
};

// A small ext4 file system in an image file, served through FUSE by fuse2fs (e2fsprogs): for
// tests of what a FUSE daemon does differently from the kernel's own file systems. Needs root,
// /dev/fuse, mke2fs and fuse2fs; Mounted() tells whether it worked, and Why() why not.
class TFuse2fsMount {
 public:
  // Makes the image `directory` + ".img" of `size_bytes` and mounts it on `directory`, which is
  // created (mode 0755).
  TFuse2fsMount(const std::string& directory, std::size_t size_bytes);
  ~TFuse2fsMount();
  TFuse2fsMount(const TFuse2fsMount&) = delete;
  TFuse2fsMount& operator=(const TFuse2fsMount&) = delete;

  bool Mounted() const noexcept { return mounted_; }
  const std::string& Why() const noexcept { return why_; }

 private:
  std::string directory_;
  std::string image_;
  bool mounted_ = false;
  std::string why_;
};

// A small FAT file system in an image file, served through FUSE by fusefat: a file system
// without links, nameless files, renames that keep an existing name, or permission bits, and
// whose files unlinked while open read back as zeros. Needs root, /dev/fuse, mkfs.vfat
// (dosfstools) and fusefat; Mounted() tells whether it worked, and Why() why not.
class TFusefatMount {
 public:
  // Makes the image `directory` + ".img" of `size_bytes` and mounts it on `directory`, which is
  // created (mode 0755).
  TFusefatMount(const std::string& directory, std::size_t size_bytes);
  ~TFusefatMount();
  TFusefatMount(const TFusefatMount&) = delete;
  TFusefatMount& operator=(const TFusefatMount&) = delete;

  bool Mounted() const noexcept { return mounted_; }
  const std::string& Why() const noexcept { return why_; }

 private:
  std::string directory_;
  std::string image_;
  bool mounted_ = false;
  std::string why_;
};

// A directory served again through FUSE by bindfs, as a desktop's FUSE mounts (gvfs, sshfs,
// rclone) serve files that other programs change behind them: a change made in `source` raises
// no inotify event on the mount, and the mount answers attributes from a cache for a second.
// Needs root, /dev/fuse and bindfs; Mounted() tells whether it worked, and Why() why not.
class TBindfsMount {
 public:
  // Mounts `source`, an existing directory, on `directory`, which is created (mode 0755).
  TBindfsMount(const std::string& source, const std::string& directory);
  ~TBindfsMount();
  TBindfsMount(const TBindfsMount&) = delete;
  TBindfsMount& operator=(const TBindfsMount&) = delete;

  bool Mounted() const noexcept { return mounted_; }
  const std::string& Why() const noexcept { return why_; }

 private:
  std::string directory_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace splitta::testing
