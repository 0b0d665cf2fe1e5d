// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <gtk/gtk.h>

namespace splitta::testing {

// Handles pending GTK events until `done` holds or `timeout` passes; returns whether it held.
bool PumpEventsUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Handles every pending event once, without waiting for new ones.
void PumpPendingEvents();

// Arranges for `answer` to be called with the first dialog that becomes visible after this
// call (polled from a GLib timeout, so it works inside gtk_dialog_run). The dialog's text and
// buttons can be read there and a response sent with gtk_dialog_response.
void AnswerNextDialog(std::function<void(GtkDialog*)> answer);

// The "text" property of a GtkMessageDialog.
std::string MessageDialogText(GtkDialog* dialog);

}  // namespace splitta::testing
