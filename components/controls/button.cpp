// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/button.h"

#include "components/callback_guard.h"

namespace splitta::components {

TButton::TButton() : TCaptionedControl(gtk_button_new_with_label(""), true) {
  // GTK keeps the bare `this` and hands it back to OnClicked as `self`, so the object must stay at
  // this address while the signal is connected.
  g_signal_connect(Widget(), "clicked", G_CALLBACK(OnClicked), this);
}

void TButton::OnClicked(GtkButton* /*button*/, gpointer self) noexcept {
  GuardCallback([self] { static_cast<TButton*>(self)->Click(); });
}

void TButton::Click() {
  if (on_click_) on_click_(this);
}

bool TButton::BindEvent(std::string_view event, TNotifyEvent handler) {
  // Other names are left to the base class, whose result tells the caller whether the event
  // exists.
  if (event != "OnClick") return TCaptionedControl::BindEvent(event, std::move(handler));
  SetOnClick(std::move(handler));
  return true;
}

void TButton::ShowCaption(const std::string& caption) {
  gtk_button_set_label(GTK_BUTTON(Widget()), caption.c_str());
}

}  // namespace splitta::components
