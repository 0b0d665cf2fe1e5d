// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The generic modal message box: an icon, a text shown literally and standard buttons.
namespace splitta::components {

enum class TMessageKind { kInformation, kError };

enum class TDialogButton { kOk, kCancel };

struct TMessageDialogRequest {
  TMessageKind kind = TMessageKind::kInformation;
  std::string title;
  // Shown as it is, without markup; CR LF, CR and LF each start a new line.
  std::string text;
  // In the order they are added to the box.
  std::vector<TDialogButton> buttons{TDialogButton::kOk};
  // Holds the keyboard focus when the box opens, so Return chooses it.
  TDialogButton default_button = TDialogButton::kOk;
  // The answer when the box is closed with Escape or by the window manager.
  TDialogButton escape_answer = TDialogButton::kOk;
};

// Shows the box with no parent window and waits until it is answered. Throws
// std::invalid_argument when the default button is not one of the buttons.
TDialogButton RunMessageDialog(const TMessageDialogRequest& request);

// Turns CR LF, a lone CR and a lone LF each into one "\n".
std::string UnifyLineBreaks(std::string_view text);

}  // namespace splitta::components
