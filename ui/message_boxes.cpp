// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/message_boxes.h"

#include "components/application.h"
#include "components/message_dialog.h"
#include "ui/application_title.h"

namespace splitta::ui {

using components::TDialogButton;
using components::TMessageKind;

// Fills in the settings for RunMessageDialog and acts on the button it returns. The information
// box offers OK alone and ignores the answer. The error dialog first passes its message and the
// application title through the two text helpers, then either returns to its caller or ends the
// program.
void ShowInfoMessage(std::string_view text) {
  components::RunMessageDialog({.kind = TMessageKind::kInformation,
                                .title = "",
                                .text = std::string(text),
                                .buttons = {TDialogButton::kOk},
                                .default_button = TDialogButton::kOk,
                                .escape_answer = TDialogButton::kOk});
}

std::string ErrorDialogText(std::string_view message) {
  std::string text(message);
  // The empty test must come first, since back() on an empty string is undefined. "Disk Full"
  // gains a full stop, "Disk Full." stays as it is.
  if (!text.empty() && text.back() != '.') text += '.';
  text += "\r\r";
  text += "Press OK to ignore and risk data corruption.";
  text += "\r";
  text += "Press Cancel to kill the program.";
  return text;
}

std::string ErrorDialogTitle(std::string_view application_title) {
  return application_title.empty() ? "Error" : std::string(application_title);
}

void ShowErrorDialog(const std::string& message) {
  const TDialogButton answer =
      components::RunMessageDialog({.kind = TMessageKind::kError,
                                    .title = ErrorDialogTitle(ApplicationTitle()),
                                    .text = ErrorDialogText(message),
                                    .buttons = {TDialogButton::kOk, TDialogButton::kCancel},
                                    .default_button = TDialogButton::kOk,
                                    .escape_answer = TDialogButton::kCancel});
  // Comparing with OK, not with Cancel, makes any other answer end the program too.
  if (answer != TDialogButton::kOk) components::Application().EndNow();
}

}  // namespace splitta::ui
