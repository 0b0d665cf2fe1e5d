// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/radio_button.h"

namespace splitta::components {

// Wraps a GTK radio button whose checked state lives in the widget alone, so Checked also reflects
// the user's clicks. Buttons start in separate groups until JoinGroupOf links them.
TRadioButton::TRadioButton()
    : TCaptionedControl(gtk_radio_button_new_with_label(nullptr, ""), false) {}

bool TRadioButton::Checked() const {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget())) != FALSE;
}

void TRadioButton::SetChecked(bool checked) {
  // False does nothing: within a group, a button is cleared by checking another one.
  if (checked) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget()), TRUE);
}

void TRadioButton::JoinGroupOf(const TRadioButton& other) {
  // GTK clears a button that joins a group, so the group keeps its checked button.
  gtk_radio_button_set_group(GTK_RADIO_BUTTON(Widget()),
                             gtk_radio_button_get_group(GTK_RADIO_BUTTON(other.Widget())));
}

bool TRadioButton::ApplyProperty(std::string_view property, std::string_view value) {
  if (property == "Checked") {
    SetChecked(ParseBoolean(value));
    return true;
  }
  return TCaptionedControl::ApplyProperty(property, value);
}

void TRadioButton::ShowCaption(const std::string& caption) {
  // The label may be a new widget after this, which is why SetCaption styles it afterwards.
  gtk_button_set_label(GTK_BUTTON(Widget()), caption.c_str());
}

}  // namespace splitta::components
