// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/message_box_probe.h"

#include <algorithm>
#include <memory>

#include "components/glib_ptr.h"

namespace splitta::testing {

namespace {

// Reads a GTK message dialog into plain strings and answers it with synthetic events. The snapshot
// and the button lookup walk the same list of action-area buttons and name each by its stock id,
// with "" for a button that has none. Key and close events share one helper that attaches the
// toplevel's window and queues the event, so the dialog has not reacted yet when a sender returns:
// the main loop must run first.
std::vector<GtkWidget*> ActionButtons(GtkDialog* dialog) {
  std::vector<GtkWidget*> buttons;
  const components::GListPtr children(
      gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_action_area(dialog))));
  for (GList* item = children.get(); item != nullptr; item = item->next) {
    if (GTK_IS_BUTTON(item->data)) buttons.push_back(GTK_WIDGET(item->data));
  }
  return buttons;
}

std::string StockId(GtkWidget* button) {
  const gchar* label = gtk_button_get_label(GTK_BUTTON(button));
  // With use-stock set, the label property holds the stock id; without it, the label is ordinary
  // display text and would be mistaken for an id.
  if (!gtk_button_get_use_stock(GTK_BUTTON(button)) || label == nullptr) return "";
  return label;
}

void PutEvent(GdkEvent* event, GtkWidget* toplevel) {
  // Freeing the event drops a reference on its window, so the event needs one of its own. The
  // toplevel must already be realized to have a window.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  event->any.send_event = TRUE;
  // The queue takes a copy, which is why the original is freed here.
  gdk_event_put(event);
  gdk_event_free(event);
}

}  // namespace

TMessageBoxView ReadMessageBox(GtkDialog* dialog) {
  TMessageBoxView view;
  const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
  view.title = title != nullptr ? title : "";
  gchar* text = nullptr;
  g_object_get(dialog, "message-type", &view.type, "text", &text, nullptr);
  view.text = text != nullptr ? text : "";
  // g_object_get hands out a newly allocated string.
  g_free(text);
  view.shown_text = gtk_label_get_text(GTK_LABEL(GTK_MESSAGE_DIALOG(dialog)->label));
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  for (GtkWidget* button : ActionButtons(dialog)) {
    view.buttons.push_back(StockId(button));
    if (button == focus) view.focused = StockId(button);
    if (gtk_widget_has_default(button)) view.default_button = StockId(button);
  }
  std::sort(view.buttons.begin(), view.buttons.end());
  return view;
}

GtkWidget* DialogButton(GtkDialog* dialog, const char* stock_id) {
  for (GtkWidget* button : ActionButtons(dialog)) {
    if (StockId(button) == stock_id) return button;
  }
  return nullptr;
}

void SendKey(GtkWidget* toplevel, guint keyval) {
  GdkKeymapKey* keys = nullptr;
  gint key_count = 0;
  guint16 keycode = 0;
  if (gdk_keymap_get_entries_for_keyval(nullptr, keyval, &keys, &key_count) && key_count > 0)
    keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    PutEvent(event, toplevel);
  }
}

void SendDelete(GtkWidget* toplevel) { PutEvent(gdk_event_new(GDK_DELETE), toplevel); }

}  // namespace splitta::testing
