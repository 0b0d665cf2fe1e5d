// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "components/controls/control.h"
#include "components/file_chooser.h"

namespace splitta::components {

// A single-line text field: editable, no length limit, text shown as typed. Property: Text.
// A file dropped from a file manager fills the field with the file's local path; dropped
// text is inserted where it lands, as GTK does. Enter in the field runs OnActivate. A field
// that holds a path can let Ctrl+O choose the file in the toolkit's file chooser.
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

  // Lets Ctrl+O in the field open the file chooser titled `title`, starting at the field's
  // path; the file chosen fills the field, and Cancel or Escape leave it as it was. `hint`
  // tells the user so: it becomes the field's tooltip and its accessible description.
  void EnableFileBrowsing(TFileChooserMode mode, std::string title, std::string_view hint);

 private:
  void BrowseForFile();
  static void OnActivated(GtkEntry* entry, gpointer self) noexcept;
  static gboolean OnKeyPressed(GtkWidget* widget, GdkEventKey* event, gpointer self) noexcept;
  static void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 GtkSelectionData* selection, guint info, guint time,
                                 gpointer self) noexcept;

  TNotifyEvent on_activate_;
  std::optional<TFileChooserMode> browse_mode_;
  std::string browse_title_;
};

}  // namespace splitta::components
