// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

namespace splitta::components {

// Where a child of a radio group goes, relative to the group's inner area.
struct TChildBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const TChildBounds&) const = default;
};

// The arrangement a radio group keeps its children in: one column, one child per row.
struct TRadioGroupLayout {
  int LeftRightSpacing = 0;  // between the column and the left and right inner edges
  int TopBottomSpacing = 0;  // above the first row and below the last
  bool ShareSurplus = true;  // rows grow to fill a larger area (otherwise keep their height)
};

// Lays out children of the given preferred heights in an inner area of `inner_width` by
// `inner_height` pixels. Every child spans the column (the inner width less both spacings).
// A surplus height is shared out in whole pixels: each row in turn takes the surplus divided
// by the number of rows, rounded up, until the surplus is used up. A shortage shrinks the
// rows in proportion to their preferred heights.
std::vector<TChildBounds> LayOutRadioGroup(int inner_width, int inner_height,
                                           std::span<const int> preferred_heights,
                                           const TRadioGroupLayout& layout);

}  // namespace splitta::components
