#pragma once

#include <string>

#include "components/controls/control.h"

namespace splitta::components {

// A single-line text field: editable, no length limit, text shown as typed. Property: Text.
class TEdit : public TControl {
 public:
  TEdit();

  std::string Text() const;
  void SetText(std::string_view text);

  bool ApplyProperty(std::string_view property, std::string_view value) override;

  // The accessible name of a field comes from the label that names it.
  void SetAccessibleLabel(std::string_view label) { SetAccessibleName(label); }
};

}  // namespace splitta::components
