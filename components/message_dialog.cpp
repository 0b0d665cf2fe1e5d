// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/message_dialog.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <gtk/gtk.h>

namespace splitta::components {

namespace {

// Shows a modal GTK message box built from a request and translates its response back into a
// TDialogButton. RunMessageDialog checks the request before creating any widget, unifies the line
// breaks of the text, adds the buttons through TraitsOf and blocks until an answer comes. The
// response codes in TraitsOf and in the final switch must stay in step, or a pressed button would
// be taken for the escape answer.
struct WidgetDestroy {
  void operator()(GtkWidget* widget) const noexcept { gtk_widget_destroy(widget); }
};
using TToplevelPtr = std::unique_ptr<GtkWidget, WidgetDestroy>;

struct TButtonTraits {
  const char* stock_id;
  GtkResponseType response;
};

TButtonTraits TraitsOf(TDialogButton button) {
  switch (button) {
    case TDialogButton::kOk:
      return {GTK_STOCK_OK, GTK_RESPONSE_OK};
    case TDialogButton::kCancel:
      return {GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL};
  }
  // Reached only by a value outside the enumeration, as both enumerators return above.
  throw std::invalid_argument("unknown dialog button");
}

GtkMessageType MessageTypeOf(TMessageKind kind) {
  return kind == TMessageKind::kError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
}

}  // namespace

std::string UnifyLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      result.push_back('\n');
      // Skips the LF of a CR LF pair, so that the pair gives one break: "a\r\n\rb" becomes
      // "a\n\nb".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

TDialogButton RunMessageDialog(const TMessageDialogRequest& request) {
  const auto& buttons = request.buttons;
  if (std::find(buttons.begin(), buttons.end(), request.default_button) == buttons.end())
    throw std::invalid_argument("the default button of a message box is not one of its buttons");

  // "%s" keeps the text literal: no format directives and no markup are interpreted.
  const std::string text = UnifyLineBreaks(request.text);
  // Owned from here on, so the box is destroyed on every way out, including an exception from
  // TraitsOf in the loop below. It starts without buttons; the loop adds the requested ones.
  const TToplevelPtr dialog(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                                   MessageTypeOf(request.kind), GTK_BUTTONS_NONE,
                                                   "%s", text.c_str()));
  gtk_window_set_title(GTK_WINDOW(dialog.get()), request.title.c_str());
  for (TDialogButton button : buttons) {
    const TButtonTraits traits = TraitsOf(button);
    GtkWidget* widget =
        gtk_dialog_add_button(GTK_DIALOG(dialog.get()), traits.stock_id, traits.response);
    // When the box maps, GtkDialog gives the default button the keyboard focus too.
    if (button == request.default_button) gtk_widget_grab_default(widget);
  }

  switch (gtk_dialog_run(GTK_DIALOG(dialog.get()))) {
    case GTK_RESPONSE_OK:
      return TDialogButton::kOk;
    case GTK_RESPONSE_CANCEL:
      return TDialogButton::kCancel;
    default:
      // Escape and the window manager's close both arrive as a delete event.
      return request.escape_answer;
  }
}

}  // namespace splitta::components
