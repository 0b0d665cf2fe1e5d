#include "components/controls/edit.h"

namespace splitta::components {

TEdit::TEdit() : TControl(gtk_entry_new(), true) {}

std::string TEdit::Text() const { return gtk_entry_get_text(GTK_ENTRY(Widget())); }

void TEdit::SetText(std::string_view text) {
  gtk_entry_set_text(GTK_ENTRY(Widget()), std::string(text).c_str());
}

bool TEdit::ApplyProperty(std::string_view property, std::string_view value) {
  if (property == "Text") {
    SetText(value);
    return true;
  }
  return TControl::ApplyProperty(property, value);
}

}  // namespace splitta::components
