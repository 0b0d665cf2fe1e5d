// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "components/controls/control.h"

namespace splitta::components {

// A single-line text field: editable, no length limit, text shown as typed. Property: Text.
// A file dropped from a file manager fills the field with the file's local path; dropped
// text is inserted where it lands, as GTK does. Enter in the field runs OnActivate.
class TEdit : public TControl {
 public:
  TEdit();

  std::string Text() const;
  void SetText(std::string_view text);

  bool ApplyProperty(std::string_view property, std::string_view value) override;

  // The accessible name of a field comes from the label that names it.
  void SetAccessibleLabel(std::string_view label) { SetImpliedAccessibleName(label); }

  // Takes a dropped text/uri-list: fills the field with the local path of its first URI and
  // returns true, or leaves the field as it is and returns false.
  bool DropUriList(std::string_view uri_list_text);

  // Runs when the user presses Enter (Return or the keypad's Enter) in the field.
  void SetOnActivate(TNotifyEvent handler) { on_activate_ = std::move(handler); }

 private:
  static void OnActivated(GtkEntry* entry, gpointer self) noexcept;
  static void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 GtkSelectionData* selection, guint info, guint time,
                                 gpointer self) noexcept;

  TNotifyEvent on_activate_;
};

}  // namespace splitta::components
