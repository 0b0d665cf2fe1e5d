// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/mount.h"

namespace splitta::testing {

// A small memory-backed file system mounted on a new directory, for tests of a full disk (a
// tmpfs of a given size) or of a file system that cannot allocate ahead (ramfs).
class TTmpfsMount : public TMount {
 public:
  // Mounts a tmpfs of `size_bytes` (or a ramfs, which has no size) on `directory`, which is
  // created (mode 0755). A tmpfs holds at most `inodes` files and directories, its root
  // included, when that is not 0.
  TTmpfsMount(const std::string& directory, std::size_t size_bytes, bool ramfs = false,
              std::size_t inodes = 0);
};

}  // namespace splitta::testing
