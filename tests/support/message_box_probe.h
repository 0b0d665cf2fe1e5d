// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include <gtk/gtk.h>

// Reading an open message box as the user sees it, and answering it with the keyboard or the
// window manager's close instead of a button.
namespace splitta::testing {

struct TMessageBoxView {
  std::string title;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  std::string text;        // the "text" property
  std::string shown_text;  // what the label displays, after any markup would have been applied
  std::vector<std::string> buttons;  // stock ids of the action area's buttons, sorted
  std::string focused;               // stock id of the button with the focus, or ""
  std::string default_button;        // stock id of the default button, or ""
};

TMessageBoxView ReadMessageBox(GtkDialog* dialog);

// The action-area button with that stock id, or nullptr.
GtkWidget* DialogButton(GtkDialog* dialog, const char* stock_id);

// Queues a press and a release of `keyval` for the toplevel, as if typed while it has focus.
void SendKey(GtkWidget* toplevel, guint keyval);

// Queues the close request that the window manager sends for the toplevel.
void SendDelete(GtkWidget* toplevel);

}  // namespace splitta::testing
