// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mount.h"

#include <sys/mount.h>

namespace splitta::testing {

// Detaches a live mount and clears the flag, so a second call does nothing.
void TMount::Unmount() noexcept {
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  mounted_ = false;
}

}  // namespace splitta::testing
