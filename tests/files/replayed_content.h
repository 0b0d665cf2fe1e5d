// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

#include "files/in_place_rewrite.h"

namespace splitta::files {

// New content of `size` bytes that `replay` hands whole to a sink each time it is asked; asked
// from an offset, the bytes before it are skipped.
inline TNewContent ReplayedContent(std::uint64_t size,
                                   std::function<void(const TBlockSink&)> replay) {
  return {size,
          [replay](const TBlockSink& write, std::uint64_t offset) {
            replay([&](std::string_view block) {
              const auto skipped = std::min<std::uint64_t>(offset, block.size());
              offset -= skipped;
              block.remove_prefix(static_cast<std::size_t>(skipped));
              if (!block.empty()) write(block);
            });
          },
          {}};
}

}  // namespace splitta::files
