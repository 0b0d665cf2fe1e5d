// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/progress_bar_rules.h"

#include <algorithm>

namespace splitta::components {

// Keeps a progress range consistent and turns it into a fraction and then into pixels;
// ProgressFraction normalizes its own copy, so callers may pass a raw range.
TProgressRange NormalizeProgress(TProgressRange range) {
  // Must precede the clamp, which requires Min <= Max. Min 10, Max 5, Position 7 becomes 5, 5, 5.
  if (range.Max < range.Min) range.Min = range.Max;
  range.Position = std::clamp(range.Position, range.Min, range.Max);
  return range;
}

double ProgressFraction(const TProgressRange& range) {
  const TProgressRange normal = NormalizeProgress(range);
  if (normal.Max == normal.Min) return 0.0;
  // In double: Max - Min may exceed the int range.
  return (static_cast<double>(normal.Position) - normal.Min) /
         (static_cast<double>(normal.Max) - normal.Min);
}

int FilledPixels(double fraction, int width) {
  if (width <= 0) return 0;
  return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * width);
}

}  // namespace splitta::components
