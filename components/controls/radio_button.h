// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/controls/control.h"

namespace splitta::components {

// A radio button. All radio buttons with the same parent form one exclusive choice: checking
// one clears the others. Property: Checked. No tab stop unless stored so.
class TRadioButton : public TCaptionedControl {
 public:
  TRadioButton();

  bool Checked() const;
  // Checking clears the other buttons of the group; a checked button is cleared only by
  // checking another one, so clearing it directly changes nothing.
  void SetChecked(bool checked);

  // Joins the exclusive group of `other`, unchecked.
  void JoinGroupOf(const TRadioButton& other);

  bool ApplyProperty(std::string_view property, std::string_view value) override;

 protected:
  void ShowCaption(const std::string& caption) override;
};

}  // namespace splitta::components
