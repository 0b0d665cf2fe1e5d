// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "components/controls/control.h"
#include "components/progress_bar_rules.h"

namespace splitta::components {

// A horizontal progress bar without text, drawn in blocks unless Smooth. After every change of
// Min, Max or Position the range rules hold (see NormalizeProgress). The drawn fraction is only
// handed to the toolkit when the filled width in whole pixels changes, so that stepping through
// a long range costs no redraws that would show nothing new. Properties: Min, Max, Position,
// Step, Smooth. No tab stop.
class TProgressBar : public TControl {
 public:
  TProgressBar();

  int Min() const { return range_.Min; }
  int Max() const { return range_.Max; }
  int Position() const { return range_.Position; }
  int Step() const { return step_; }
  bool Smooth() const { return smooth_; }
  void SetMin(int min);
  void SetMax(int max);
  void SetPosition(int position);
  void SetStep(int step) { step_ = step; }
  void SetSmooth(bool smooth);

  // Advances Position by Step.
  void StepIt();

  bool ApplyProperty(std::string_view property, std::string_view value) override;

 private:
  void SetRange(TProgressRange range);
  // The width the bar is drawn at: its allocation once it has one, else the stored Width.
  int DrawnWidth() const;

  TProgressRange range_;
  int step_ = 10;
  bool smooth_ = false;
  std::optional<double> drawn_fraction_;  // last handed to the toolkit
};

}  // namespace splitta::components
