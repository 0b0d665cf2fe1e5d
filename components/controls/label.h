// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/controls/control.h"

namespace splitta::components {

// A line of text, left-aligned, sized to its text, on a transparent background. A label never
// takes the focus and has no tab order. It can name a field (FocusControl): a screen reader then
// reads the label's caption for the field.
class TLabel : public TCaptionedControl {
 public:
  TLabel();

  bool HasTabOrder() const override { return false; }

  TControl* FocusControl() const { return focus_control_; }
  void SetFocusControl(TControl& control);

 protected:
  void ShowCaption(const std::string& caption) override;
  bool SizesItself() const override { return true; }

 private:
  TControl* focus_control_ = nullptr;
};

}  // namespace splitta::components
