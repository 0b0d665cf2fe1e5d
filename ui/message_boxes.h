// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The two modal boxes of the program: the information box of the commands and the error
// dialog that reports a failure which ended a command.
namespace splitta::ui {

// An information box with an empty title and one OK button; returns when it is closed.
void ShowInfoMessage(std::string_view text);

// The text of the error dialog for a failure with `message`.
std::string ErrorDialogText(std::string_view message);

// The window title of the error dialog: the application's title, or "Error" without one.
std::string ErrorDialogTitle(std::string_view application_title);

// The error dialog: OK returns; Cancel, Escape or closing the box end the program at once
// with status 0.
void ShowErrorDialog(const std::string& message);

}  // namespace splitta::ui
