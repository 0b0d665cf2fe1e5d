// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/radio_group_layout.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace splitta::components {

namespace {

// Heights that fill `available` pixels, each row growing by its share of the surplus.
std::vector<int> Enlarge(std::span<const int> preferred, int available, int total) {
  std::vector<int> heights(preferred.begin(), preferred.end());
  const int rows = static_cast<int>(heights.size());
  int surplus = available - total;
  // Rounded up, so the rows together can take the whole surplus: 7 pixels over 3 rows give a share
  // of 3, handed out as 3, 3 and 1. The caller passes at least one row and a positive surplus.
  const int share = (surplus + rows - 1) / rows;
  for (int& height : heights) {
    const int taken = std::min(share, surplus);
    height += taken;
    surplus -= taken;
  }
  return heights;
}

// Heights scaled down to fit `available` pixels; the pixels lost to rounding go to the
// first rows, one each.
std::vector<int> Shrink(std::span<const int> preferred, int available, int total) {
  std::vector<int> heights;
  heights.reserve(preferred.size());
  int used = 0;
  for (int height : preferred) {
    // The product is formed in 64 bits, as it may exceed int. `total` is above 0 here, because the
    // caller shrinks only when it exceeds a non-negative `available`.
    const auto scaled = static_cast<std::int64_t>(height) * available / total;
    heights.push_back(static_cast<int>(scaled));
    used += heights.back();
  }
  // Rounding down costs each row less than one pixel, so one pass is enough. Heights 10, 20, 30 in
  // 50 pixels scale to 8, 16, 25, and the missing pixel makes the first row 9.
  for (int& height : heights) {
    if (used >= available) break;
    ++height;
    ++used;
  }
  return heights;
}

}  // namespace

std::vector<TChildBounds> LayOutRadioGroup(int inner_width, int inner_height,
                                           std::span<const int> preferred_heights,
                                           const TRadioGroupLayout& layout) {
  std::vector<TChildBounds> bounds;
  if (preferred_heights.empty()) return bounds;

  std::vector<int> preferred;
  for (int height : preferred_heights) preferred.push_back(std::max(height, 0));
  const int total = std::accumulate(preferred.begin(), preferred.end(), 0);
  const int available = std::max(inner_height - 2 * layout.TopBottomSpacing, 0);

  // The preferred heights stand when they fit exactly, or when there is a surplus that is not to
  // be shared.
  std::vector<int> heights = preferred;
  if (available > total && layout.ShareSurplus) {
    heights = Enlarge(preferred, available, total);
  } else if (available < total) {
    heights = Shrink(preferred, available, total);
  }

  const int width = std::max(inner_width - 2 * layout.LeftRightSpacing, 0);
  int top = layout.TopBottomSpacing;
  for (int height : heights) {
    bounds.push_back({layout.LeftRightSpacing, top, width, height});
    top += height;
  }
  return bounds;
}

}  // namespace splitta::components
