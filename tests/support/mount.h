// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

namespace splitta::testing {

// A file system that a test mounts on a new directory, and that is unmounted when it goes:
// detached, so that a file a test still holds open does not keep it (a loop device or a FUSE
// daemon goes with its last user). Mounting needs root and tools that a machine may lack:
// Mounted() tells whether it worked, and Why() why not.
class TMount {
 public:
  TMount(const TMount&) = delete;
  TMount& operator=(const TMount&) = delete;

  bool Mounted() const noexcept { return mounted_; }
  const std::string& Why() const noexcept { return why_; }

 protected:
  explicit TMount(std::string directory) : directory_(std::move(directory)) {}
  ~TMount() { Unmount(); }
  void Unmount() noexcept;

  std::string directory_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace splitta::testing
