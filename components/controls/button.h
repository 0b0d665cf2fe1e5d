// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/controls/control.h"

namespace splitta::components {

// A push button. Event: OnClick.
class TButton : public TCaptionedControl {
 public:
  TButton();

  // Does what a click by the user does: runs OnClick.
  void Click();
  void SetOnClick(TNotifyEvent handler) { on_click_ = std::move(handler); }

  bool BindEvent(std::string_view event, TNotifyEvent handler) override;

 protected:
  void ShowCaption(const std::string& caption) override;

 private:
  static void OnClicked(GtkButton* button, gpointer self) noexcept;

  TNotifyEvent on_click_;
};

}  // namespace splitta::components
