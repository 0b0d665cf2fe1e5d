// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/edit.h"

#include <gdk/gdkkeysyms.h>

#include "components/callback_guard.h"
#include "components/controls/dropped_path.h"

namespace splitta::components {

namespace {

constexpr guint kUriListTarget = 1;
constexpr guint kTextTarget = 2;

GdkAtom UriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

}  // namespace

TEdit::TEdit() : TControl(gtk_entry_new(), true) {
  // File managers offer both a URI list and its text; the URI list comes first so that a
  // dropped file arrives as one. GtkEntry keeps handling the drag itself.
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(targets, UriListAtom(), 0, kUriListTarget);
  gtk_target_list_add_text_targets(targets, kTextTarget);
  gtk_drag_dest_set_target_list(Widget(), targets);
  gtk_target_list_unref(targets);
  g_signal_connect(Widget(), "drag-data-received", G_CALLBACK(OnDragDataReceived), this);
  g_signal_connect(Widget(), "activate", G_CALLBACK(OnActivated), this);
  g_signal_connect(Widget(), "key-press-event", G_CALLBACK(OnKeyPressed), this);
}

void TEdit::EnableFileBrowsing(TFileChooserMode mode, std::string title, std::string_view hint) {
  browse_mode_ = mode;
  browse_title_ = std::move(title);
  // The description first: the accessibility layer answers a change of the tooltip by asking
  // for the description, and without one of its own it hands out a copy of the tooltip that
  // nobody frees.
  SetAccessibleDescription(hint);
  gtk_widget_set_tooltip_text(Widget(), std::string(hint).c_str());
}

void TEdit::BrowseForFile() {
  GtkWidget* toplevel = gtk_widget_get_toplevel(Widget());
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const std::optional<std::string> chosen =
      ChooseFile(parent, *browse_mode_, browse_title_, Text());
  if (chosen) SetText(*chosen);
  // The chooser took the focus; typing goes on in the field.
  SetFocus();
}

gboolean TEdit::OnKeyPressed(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self) noexcept {
  auto* edit = static_cast<TEdit*>(self);
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool control_o =
      (event->keyval == GDK_KEY_o || event->keyval == GDK_KEY_O) && modifiers == GDK_CONTROL_MASK;
  if (!control_o || !edit->browse_mode_ || !gtk_widget_is_sensitive(edit->Widget())) return FALSE;
  GuardCallback([edit] { edit->BrowseForFile(); });
  return TRUE;
}

void TEdit::OnActivated(GtkEntry* /*entry*/, gpointer self) noexcept {
  GuardCallback([self] {
    auto* edit = static_cast<TEdit*>(self);
    if (edit->on_activate_) edit->on_activate_(edit);
  });
}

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

bool TEdit::DropUriList(std::string_view uri_list_text) {
  if (!gtk_editable_get_editable(GTK_EDITABLE(Widget()))) return false;
  const std::optional<std::string> path = LocalPathFromDrop(uri_list_text);
  if (!path) return false;
  SetText(*path);
  return true;
}

void TEdit::OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint /*x*/, gint /*y*/,
                               GtkSelectionData* selection, guint /*info*/, guint time,
                               gpointer self) noexcept {
  // Text goes on to GtkEntry's own handler.
  if (gtk_selection_data_get_target(selection) != UriListAtom()) return;
  // GtkEntry would take a URI list for no text and refuse it: it must not see this one.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  bool taken = false;
  GuardCallback([&] {
    const guchar* data = gtk_selection_data_get_data(selection);
    const gint length = gtk_selection_data_get_length(selection);
    if (data == nullptr || length <= 0) return;
    taken = static_cast<TEdit*>(self)->DropUriList(
        std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
  });
  gtk_drag_finish(context, taken ? TRUE : FALSE, FALSE, time);
}

}  // namespace splitta::components
