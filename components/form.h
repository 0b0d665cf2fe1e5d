// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include "components/controls/component.h"
#include "components/controls/container.h"
#include "components/controls/control.h"
#include "components/glib_ptr.h"

namespace splitta::components {

// A top-level window with a client area of fixed-position controls. The form owns its controls
// and its GtkWindow, which it destroys once (unless the toolkit has destroyed it already).
// The window starts hidden; whoever runs the program shows it.
//
// Stored properties: Caption (the title), Left and Top (screen position; the window is not
// centred), ClientWidth and ClientHeight (the inner area), Width and Height (the same as the
// inner area: the frame belongs to the window manager). Event: OnCreate, run by DoCreate
// after the design has been applied and before the window is first shown.
class TForm : public TComponent, public TContainer {
 public:
  TForm();
  ~TForm() override;

  // The class name that the design data must give for this form.
  virtual std::string_view ClassName() const { return "TForm"; }

  GtkWindow* Window() const { return GTK_WINDOW(window_.get()); }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);
  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetPosition(int left, int top);
  int ClientWidth() const { return client_width_; }
  int ClientHeight() const { return client_height_; }
  void SetClientSize(int width, int height);

  // Takes ownership of a control; it must already sit in this form or in one of its
  // containers.
  void AdoptControl(std::unique_ptr<TControl> control);

  // The control of that name, or null.
  TControl* FindControl(std::string_view name) const;

  // The control of that name as the kind the caller expects; throws std::runtime_error when
  // there is none or it is of another kind.
  template <typename Control>
  Control& ControlNamed(std::string_view name) const {
    auto* control = dynamic_cast<Control*>(FindControl(name));
    if (control == nullptr) {
      throw std::runtime_error("form " + Name() + " has no control " + std::string(name) +
                               " of the expected kind");
    }
    return *control;
  }

  void SetOnCreate(TNotifyEvent handler) { on_create_ = std::move(handler); }
  // Runs OnCreate.
  void DoCreate();

  bool ApplyProperty(std::string_view property, std::string_view value) override;
  bool BindEvent(std::string_view event, TNotifyEvent handler) override;

 private:
  static void OnWindowDestroyed(GtkWidget* window, gpointer self) noexcept;

  GObjectPtr<GtkWidget> window_;
  bool window_destroyed_ = false;
  std::vector<std::unique_ptr<TControl>> controls_;
  std::string caption_;
  int left_ = 0;
  int top_ = 0;
  int client_width_ = 0;
  int client_height_ = 0;
  TNotifyEvent on_create_;
};

}  // namespace splitta::components
