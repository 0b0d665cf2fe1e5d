// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "components/controls/container.h"
#include "components/controls/control.h"
#include "components/radio_group_layout.h"

namespace splitta::components {

// A framed group, its caption shown in the frame, that holds radio buttons (and any other
// controls) in a client area and keeps them in one column (see LayOutRadioGroup) whenever its
// size or theirs changes.
//
// Stored properties: AutoFill (rows share a surplus height), ClientWidth and ClientHeight (the
// inner area the layout uses until the toolkit has given the group its size), and the child
// sizing: ChildSizing.LeftRightSpacing, ChildSizing.TopBottomSpacing, and the arrangement,
// of which only the one the layout implements is accepted: ChildSizing.Layout
// cclLeftToRightThenTopToBottom, ChildSizing.ControlsPerLine 1,
// ChildSizing.EnlargeHorizontal/EnlargeVertical crsHomogenousChildResize and
// ChildSizing.ShrinkHorizontal/ShrinkVertical crsScaleChilds.
class TRadioGroup : public TCaptionedControl, public TContainer {
 public:
  TRadioGroup();

  bool AutoFill() const { return layout_.ShareSurplus; }
  void SetAutoFill(bool auto_fill);
  int ClientWidth() const { return client_width_; }
  int ClientHeight() const { return client_height_; }
  void SetClientSize(int width, int height);
  const TRadioGroupLayout& ChildLayout() const { return layout_; }
  void SetChildLayout(const TRadioGroupLayout& layout);

  void ChildBoundsChanged(TControl& child) override;
  bool ApplyProperty(std::string_view property, std::string_view value) override;

 protected:
  void ShowCaption(const std::string& caption) override;

 private:
  static void OnClientAreaAllocated(GtkWidget* widget, GtkAllocation* allocation,
                                    gpointer self) noexcept;
  void ArrangeChildren();

  TRadioGroupLayout layout_;
  int client_width_ = 0;
  int client_height_ = 0;
  bool allocated_ = false;  // the toolkit has given the client area its size
  bool arranging_ = false;
};

}  // namespace splitta::components
