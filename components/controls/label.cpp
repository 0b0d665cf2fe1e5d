// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/label.h"

#include "components/controls/edit.h"

namespace splitta::components {

// Shows a one-line caption and hands it to the TEdit it names. ShowCaption does so at each caption
// change and SetFocusControl when linking, so caption and link can be set in either order.
TLabel::TLabel() : TCaptionedControl(gtk_label_new(""), false) {
  gtk_misc_set_alignment(GTK_MISC(Widget()), 0.0F, 0.5F);
  gtk_label_set_single_line_mode(GTK_LABEL(Widget()), TRUE);
  gtk_label_set_line_wrap(GTK_LABEL(Widget()), FALSE);
}

void TLabel::ShowCaption(const std::string& caption) {
  gtk_label_set_text(GTK_LABEL(Widget()), caption.c_str());
  // The cast gives null both when no control is linked and when the linked one is not a TEdit.
  if (auto* edit = dynamic_cast<TEdit*>(focus_control_)) edit->SetAccessibleLabel(caption);
}

void TLabel::SetFocusControl(TControl& control) {
  AtkObject* label = gtk_widget_get_accessible(Widget());
  // Relations exist on both sides, so both are removed; otherwise the old field would still report
  // this label.
  if (focus_control_ != nullptr) {
    AtkObject* old_field = gtk_widget_get_accessible(focus_control_->Widget());
    atk_object_remove_relationship(label, ATK_RELATION_LABEL_FOR, old_field);
    atk_object_remove_relationship(old_field, ATK_RELATION_LABELLED_BY, label);
  }
  focus_control_ = &control;
  gtk_label_set_mnemonic_widget(GTK_LABEL(Widget()), control.Widget());
  AtkObject* field = gtk_widget_get_accessible(control.Widget());
  atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, field);
  atk_object_add_relationship(field, ATK_RELATION_LABELLED_BY, label);
  if (auto* edit = dynamic_cast<TEdit*>(&control)) edit->SetAccessibleLabel(Caption());
}

}  // namespace splitta::components
