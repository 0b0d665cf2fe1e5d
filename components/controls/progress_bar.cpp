// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/progress_bar.h"

#include <limits>

namespace splitta::components {

// Keeps a progress range and draws it as a fraction of the bar. Changes of Min, Max and Position,
// StepIt included, all pass through SetRange, which normalizes the range before deciding whether
// GTK needs a new fraction.
TProgressBar::TProgressBar() : TControl(gtk_progress_bar_new(), false) {
  gtk_progress_bar_set_orientation(GTK_PROGRESS_BAR(Widget()), GTK_PROGRESS_LEFT_TO_RIGHT);
  SetSmooth(false);
  SetRange(range_);
}

void TProgressBar::SetMin(int min) { SetRange({min, range_.Max, range_.Position}); }

void TProgressBar::SetMax(int max) { SetRange({range_.Min, max, range_.Position}); }

void TProgressBar::SetPosition(int position) { SetRange({range_.Min, range_.Max, position}); }

void TProgressBar::StepIt() {
  // Saturating, so that a huge Step cannot overflow; the range rules clamp the result anyway.
  const long long next = static_cast<long long>(range_.Position) + step_;
  // The sum is formed in long long and clamped before the cast: Position 2147483640 with Step 10
  // gives 2147483650, which becomes 2147483647.
  constexpr long long kLowest = std::numeric_limits<int>::min();
  constexpr long long kHighest = std::numeric_limits<int>::max();
  SetPosition(static_cast<int>(next < kLowest ? kLowest : next > kHighest ? kHighest : next));
}

void TProgressBar::SetSmooth(bool smooth) {
  smooth_ = smooth;
  gtk_progress_bar_set_bar_style(GTK_PROGRESS_BAR(Widget()),
                                 smooth ? GTK_PROGRESS_CONTINUOUS : GTK_PROGRESS_DISCRETE);
}

void TProgressBar::SetRange(TProgressRange range) {
  range_ = NormalizeProgress(range);
  const double fraction = ProgressFraction(range_);
  const int width = DrawnWidth();
  // Compares with the fraction last handed to GTK, not the last one computed, so small steps add
  // up until a pixel changes. With no fraction drawn yet or no known width, the fraction is passed
  // on.
  if (drawn_fraction_ && width > 0 &&
      FilledPixels(*drawn_fraction_, width) == FilledPixels(fraction, width)) {
    return;
  }
  drawn_fraction_ = fraction;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(Widget()), fraction);
}

int TProgressBar::DrawnWidth() const {
  GtkAllocation allocation;
  gtk_widget_get_allocation(Widget(), &allocation);
  // GTK gives a widget a placeholder allocation 1 pixel wide until it is laid out, so 1 does not
  // count as a real width.
  return allocation.width > 1 ? allocation.width : Width();
}

bool TProgressBar::ApplyProperty(std::string_view property, std::string_view value) {
  if (property == "Min") {
    SetMin(ParseInteger(value));
  } else if (property == "Max") {
    SetMax(ParseInteger(value));
  } else if (property == "Position") {
    SetPosition(ParseInteger(value));
  } else if (property == "Step") {
    SetStep(ParseInteger(value));
  } else if (property == "Smooth") {
    SetSmooth(ParseBoolean(value));
  } else {
    return TControl::ApplyProperty(property, value);
  }
  return true;
}

}  // namespace splitta::components
