// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/radio_group.h"

#include <stdexcept>
#include <vector>

#include "components/callback_guard.h"

namespace splitta::components {

namespace {

// The height a widget asks for by itself, leaving out the size the layout has forced on it.
int NaturalHeight(GtkWidget* widget) {
  // The class handler below measures with the widget's style, font included, so a style must be
  // attached even if the widget has not been shown yet.
  gtk_widget_ensure_style(widget);
  GtkRequisition requisition{0, 0};
  // Asks the class handler directly: gtk_widget_size_request would mix in a size set on the
  // widget, and the height of one layout would feed into the next.
  GTK_WIDGET_GET_CLASS(widget)->size_request(widget, &requisition);
  return requisition.height;
}

// Accepts a child-sizing setting only in the one value the layout implements.
void RequireValue(std::string_view value, std::string_view supported) {
  if (value != supported) {
    throw std::invalid_argument("only " + std::string(supported) + " is supported");
  }
}

}  // namespace

TRadioGroup::TRadioGroup() : TCaptionedControl(gtk_frame_new(""), false) {
  // The frame takes one child, the client area; the controls go inside that.
  gtk_container_add(GTK_CONTAINER(Widget()), GTK_WIDGET(ClientArea()));
  // Connected after the default handler, so the allocation that ArrangeChildren reads back is
  // already the new one.
  g_signal_connect_after(ClientArea(), "size-allocate", G_CALLBACK(OnClientAreaAllocated), this);
}

void TRadioGroup::ShowCaption(const std::string& caption) {
  gtk_frame_set_label(GTK_FRAME(Widget()), caption.c_str());
}

void TRadioGroup::SetAutoFill(bool auto_fill) {
  layout_.ShareSurplus = auto_fill;
  ArrangeChildren();
}

// The stored size steers the layout only until the first allocation. After that ArrangeChildren
// uses the real size, and this call merely arranges again.
void TRadioGroup::SetClientSize(int width, int height) {
  client_width_ = width;
  client_height_ = height;
  ArrangeChildren();
}

// Replaces the whole layout, ShareSurplus included. To change one spacing, start from a copy of
// the current layout, as ApplyProperty does, or AutoFill is overwritten too.
void TRadioGroup::SetChildLayout(const TRadioGroupLayout& layout) {
  layout_ = layout;
  ArrangeChildren();
}

void TRadioGroup::ChildBoundsChanged(TControl& /*child*/) { ArrangeChildren(); }

void TRadioGroup::OnClientAreaAllocated(GtkWidget* /*widget*/, GtkAllocation* /*allocation*/,
                                        gpointer self) noexcept {
  // Called from C and noexcept, so an exception that got out of here would end the program.
  GuardCallback([self] {
    auto* group = static_cast<TRadioGroup*>(self);
    // Set before arranging, so that this very pass uses the real size. It is not reset afterwards.
    group->allocated_ = true;
    group->ArrangeChildren();
  });
}

void TRadioGroup::ArrangeChildren() {
  // Placing a child can lead back here through ChildBoundsChanged. The flag makes such a nested
  // call return at once instead of recursing.
  if (arranging_) return;
  arranging_ = true;
  // Until the toolkit has sized the group, its stored inner area stands in.
  GtkAllocation area;
  gtk_widget_get_allocation(GTK_WIDGET(ClientArea()), &area);
  const int width = allocated_ ? area.width : client_width_;
  const int height = allocated_ ? area.height : client_height_;

  // Filled in step: preferred[i] is the height of shown[i]. Hidden children enter neither list and
  // so take no row.
  std::vector<TControl*> shown;
  std::vector<int> preferred;
  for (TControl* child : Controls()) {
    if (!child->Visible()) continue;
    shown.push_back(child);
    preferred.push_back(NaturalHeight(child->Widget()));
  }
  const std::vector<TChildBounds> bounds = LayOutRadioGroup(width, height, preferred, layout_);
  // Relies on LayOutRadioGroup returning one rectangle per preferred height, in the same order.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i]->SetBounds(bounds[i].Left, bounds[i].Top, bounds[i].Width, bounds[i].Height);
  }
  arranging_ = false;
}

bool TRadioGroup::ApplyProperty(std::string_view property, std::string_view value) {
  if (property == "AutoFill") {
    SetAutoFill(ParseBoolean(value));
  } else if (property == "ClientWidth") {
    // Width and height arrive as separate properties, so each passes on the other's stored value:
    // ClientWidth 200, then ClientHeight 90, sets 200 x 0, then 200 x 90.
    SetClientSize(ParseNonNegative(value), client_height_);
  } else if (property == "ClientHeight") {
    SetClientSize(client_width_, ParseNonNegative(value));
  } else if (property == "ChildSizing.LeftRightSpacing") {
    TRadioGroupLayout layout = layout_;
    layout.LeftRightSpacing = ParseNonNegative(value);
    SetChildLayout(layout);
  } else if (property == "ChildSizing.TopBottomSpacing") {
    TRadioGroupLayout layout = layout_;
    layout.TopBottomSpacing = ParseNonNegative(value);
    SetChildLayout(layout);
  } else if (property == "ChildSizing.Layout") {
    // From here on values are checked but not stored. Another value throws std::invalid_argument,
    // which the design loader reports as a bad value.
    RequireValue(value, "cclLeftToRightThenTopToBottom");
  } else if (property == "ChildSizing.ControlsPerLine") {
    RequireValue(value, "1");
  } else if (property == "ChildSizing.EnlargeHorizontal" ||
             property == "ChildSizing.EnlargeVertical") {
    RequireValue(value, "crsHomogenousChildResize");
  } else if (property == "ChildSizing.ShrinkHorizontal" ||
             property == "ChildSizing.ShrinkVertical") {
    RequireValue(value, "crsScaleChilds");
  } else {
    return TCaptionedControl::ApplyProperty(property, value);
  }
  return true;
}

}  // namespace splitta::components
