// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace splitta::conversion {

// Rounds the buffer's start up and its end down to multiples of kHugePage: 1 to 6 MiB becomes 2 to
// 6 MiB.
void AdviseHugePages(char* data, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  // With no whole huge page inside, `last` can lie below `first`, and the unsigned length would
  // wrap.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace splitta::conversion
