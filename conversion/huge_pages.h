// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace splitta::conversion {

// The size of a transparent huge page.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Asks for transparent huge pages on the whole huge pages inside [data, data + size), best
// before the buffer is first written. Only a hint: where the system refuses, the buffer works
// the same, a little slower.
void AdviseHugePages(char* data, std::size_t size);

}  // namespace splitta::conversion
