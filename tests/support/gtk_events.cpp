// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/gtk_events.h"

#include <memory>
#include <set>

namespace splitta::testing {

namespace {

// Lets a test run the GTK event loop by hand and answer dialogs that would otherwise block it.
// Waiting alternates between checking a condition and draining events. A new dialog is recognised
// by comparing the visible ones with a snapshot taken when the answer was arranged, from a timeout
// that keeps firing until one is found.
std::set<GtkWidget*> VisibleDialogs() {
  std::set<GtkWidget*> dialogs;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* widget = static_cast<GtkWidget*>(item->data);
    if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget)) dialogs.insert(widget);
  }
  g_list_free(toplevels);
  return dialogs;
}

struct PendingAnswer {
  // Used for comparing pointers only, so a dialog destroyed since does no harm.
  std::set<GtkWidget*> dialogs_before;
  std::function<void(GtkDialog*)> answer;
};

gboolean LookForNewDialog(gpointer data) {
  auto* pending = static_cast<PendingAnswer*>(data);
  for (GtkWidget* dialog : VisibleDialogs()) {
    if (pending->dialogs_before.count(dialog) == 0) {
      // Frees the pending answer after its single use; G_SOURCE_REMOVE then ends the timeout that
      // held the pointer.
      std::unique_ptr<PendingAnswer> owned(pending);
      owned->answer(GTK_DIALOG(dialog));
      return G_SOURCE_REMOVE;
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void PumpPendingEvents() {
  // Waits for the X server to handle the requests sent so far, so the events they cause are seen
  // below.
  gdk_flush();
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Checked before the deadline, so a condition that already holds succeeds even with a zero
  // timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    PumpPendingEvents();
    g_usleep(1000);
  }
  return true;
}

void AnswerNextDialog(std::function<void(GtkDialog*)> answer) {
  auto* pending = new PendingAnswer{VisibleDialogs(), std::move(answer)};
  g_timeout_add(20, LookForNewDialog, pending);
}

std::string MessageDialogText(GtkDialog* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

}  // namespace splitta::testing
