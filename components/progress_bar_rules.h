// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace splitta::components {

// The range and position of a progress bar.
struct TProgressRange {
  int Min = 0;
  int Max = 100;
  int Position = 0;

  bool operator==(const TProgressRange&) const = default;
};

// Restores the bar's invariant after any change of Min, Max or Position: a Max below Min
// lowers Min to Max, then Position is clamped into [Min, Max].
TProgressRange NormalizeProgress(TProgressRange range);

// The filled part of the bar, from 0 to 1; 0 when the range is empty (Max equal to Min).
double ProgressFraction(const TProgressRange& range);

// How many whole pixels of a bar `width` pixels wide a fraction from 0 to 1 fills.
int FilledPixels(double fraction, int width);

}  // namespace splitta::components
