// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/form.h"

#include <algorithm>

#include "components/callback_guard.h"
#include "components/controls/property_values.h"

namespace splitta::components {

// Wraps a top-level GTK window and keeps the form's title, geometry, controls and OnCreate
// handler. The form holds its own reference to the window, so the pointer stays valid even after
// the toolkit destroys it; the destroy signal sets window_destroyed_, which the destructor checks.
// Setters store a value and pass it to the window, and ApplyProperty turns design text into calls
// to them.
TForm::TForm() : window_(GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))) {
  gtk_window_set_resizable(Window(), TRUE);
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(ClientArea()));
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(OnWindowDestroyed), this);
}

TForm::~TForm() {
  // Runs before the members go, so OnWindowDestroyed can still write its flag; window_ drops the
  // form's reference afterwards.
  if (!window_destroyed_) gtk_widget_destroy(window_.get());
}

void TForm::OnWindowDestroyed(GtkWidget* /*window*/, gpointer self) noexcept {
  static_cast<TForm*>(self)->window_destroyed_ = true;
}

void TForm::SetCaption(std::string_view caption) {
  caption_ = caption;
  gtk_window_set_title(Window(), caption_.c_str());
}

void TForm::SetPosition(int left, int top) {
  left_ = left;
  top_ = top;
  gtk_window_move(Window(), left, top);
}

void TForm::SetClientSize(int width, int height) {
  client_width_ = width;
  client_height_ = height;
  // For GTK, -1 leaves that default unset, so a size of 0 means no wish.
  const int request_width = width > 0 ? width : -1;
  const int request_height = height > 0 ? height : -1;
  gtk_window_set_default_size(Window(), request_width, request_height);
  // The default size counts only for the first showing, so a realized window is resized as well.
  // Resizing needs at least 1: a size of 0 x 90 becomes 1 x 90.
  if (gtk_widget_get_realized(window_.get())) {
    gtk_window_resize(Window(), std::max(width, 1), std::max(height, 1));
  }
}

void TForm::AdoptControl(std::unique_ptr<TControl> control) {
  controls_.push_back(std::move(control));
}

TControl* TForm::FindControl(std::string_view name) const {
  for (const auto& control : controls_) {
    // Exact comparison in order of adoption; the first match wins.
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

void TForm::DoCreate() {
  if (on_create_) on_create_(this);
}

bool TForm::ApplyProperty(std::string_view property, std::string_view value) {
  if (property == "Caption") {
    SetCaption(value);
  } else if (property == "Left") {
    SetPosition(ParseInteger(value), top_);
  } else if (property == "Top") {
    SetPosition(left_, ParseInteger(value));
  } else if (property == "ClientWidth" || property == "Width") {
    // Both names write the same field, so if a design gives both, the later one counts.
    SetClientSize(ParseNonNegative(value), client_height_);
  } else if (property == "ClientHeight" || property == "Height") {
    SetClientSize(client_width_, ParseNonNegative(value));
  } else {
    return TComponent::ApplyProperty(property, value);
  }
  return true;
}

bool TForm::BindEvent(std::string_view event, TNotifyEvent handler) {
  if (event != "OnCreate") return TComponent::BindEvent(event, std::move(handler));
  SetOnCreate(std::move(handler));
  return true;
}

}  // namespace splitta::components
