// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/tmpfs_mount.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace splitta::testing {

// Creates the directory and mounts a tmpfs or ramfs on it. Either step that fails leaves its
// reason in why_ and returns, so mounted_ turns true only after both have worked.
TTmpfsMount::TTmpfsMount(const std::string& directory, std::size_t size_bytes, bool ramfs,
                         std::size_t inodes)
    : TMount(directory) {
  if (::mkdir(directory.c_str(), 0755) != 0) {
    why_ = "cannot create " + directory + ": " + std::strerror(errno);
    return;
  }
  const char* const type = ramfs ? "ramfs" : "tmpfs";
  // A tmpfs of 65536 bytes and 10 inodes gets "size=65536,mode=0755,nr_inodes=10"; a ramfs gets
  // the mode alone.
  std::string options = ramfs ? "mode=0755" : "size=" + std::to_string(size_bytes) + ",mode=0755";
  if (!ramfs && inodes != 0) options += ",nr_inodes=" + std::to_string(inodes);
  if (::mount(type, directory.c_str(), type, MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("cannot mount a ") + type + " (needs root): " + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

}  // namespace splitta::testing
