// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include <gtk/gtk.h>

#include "components/glib_ptr.h"

namespace splitta::components {

class TControl;

// The part of a form or a framed group that holds controls: a GtkFixed client area in which
// each child sits at its own pixel position, whatever size the container has.
class TContainer {
 public:
  TContainer(const TContainer&) = delete;
  TContainer& operator=(const TContainer&) = delete;

  GtkFixed* ClientArea() const { return GTK_FIXED(client_area_.get()); }

  // The children in the order they were inserted.
  const std::vector<TControl*>& Controls() const { return controls_; }

  // Puts `control` into the client area at its place; its tab order becomes the number of
  // children inserted before it until a stored value says otherwise.
  void InsertControl(TControl& control);

  // Called by a child whose place, size or visibility has changed.
  virtual void ChildBoundsChanged(TControl& /*child*/) {}

  // Makes the keyboard move through the children in ascending tab order.
  void UpdateTabOrder();

 protected:
  TContainer();
  virtual ~TContainer() = default;

 private:
  GObjectPtr<GtkWidget> client_area_;
  std::vector<TControl*> controls_;
};

}  // namespace splitta::components
