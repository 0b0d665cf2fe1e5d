// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/control.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "components/controls/container.h"
#include "components/controls/text_colors.h"

namespace splitta::components {

namespace {

// Keeps a GTK widget in step with the geometry, visibility, colours, font and accessible texts
// stored for it. Public setters store a value and then push it to the widget. Changes of bounds
// and visibility also go to the parent, once AttachTo has set one. Property text takes the same
// route, since ApplyProperty parses it and calls the setters. Colour and font changes both end in
// StyleCaptionLabel, because a button's caption sits in a child widget with a style of its own.
struct PangoFontDescriptionFree {
  void operator()(PangoFontDescription* font) const noexcept { pango_font_description_free(font); }
};

using TFontPtr = std::unique_ptr<PangoFontDescription, PangoFontDescriptionFree>;

// GTK keeps a separate colour for each widget state, so a colour has to be set, or taken back, in
// all five.
constexpr GtkStateType kStates[] = {GTK_STATE_NORMAL, GTK_STATE_ACTIVE, GTK_STATE_PRELIGHT,
                                    GTK_STATE_SELECTED, GTK_STATE_INSENSITIVE};

// Multiplying by 257 repeats the byte in both halves: 0x80 becomes 128 * 257 = 32896, which is
// 0x8080. A shift by 8 would leave full white at 0xFF00.
GdkColor ToGdkColor(const TColor& color) {
  // GDK colour channels are 16 bits wide: 0xFF becomes 0xFFFF.
  return GdkColor{0, static_cast<guint16>(color.Red * 257), static_cast<guint16>(color.Green * 257),
                  static_cast<guint16>(color.Blue * 257)};
}

// The text colours of every state; none gives the theme's back.
void ModifyTextColors(GtkWidget* widget, const std::optional<TTextColors>& colors) {
  for (GtkStateType state : kStates) {
    if (!colors) {
      gtk_widget_modify_fg(widget, state, nullptr);
      continue;
    }
    const GdkColor color =
        ToGdkColor(state == GTK_STATE_INSENSITIVE ? colors->Disabled : colors->Enabled);
    gtk_widget_modify_fg(widget, state, &color);
  }
}

// Text colours to match a background colour of the control's own; none without one.
std::optional<TTextColors> TextColorsFor(const TOptionalColor& color, bool parent_color) {
  // The same condition as own_color in ApplyColor, so that text and background switch between own
  // and theme colours together.
  if (!color || parent_color) return std::nullopt;
  return TextColorsOn(*color);
}

// A font of characters |font_height| pixels high; none (the parent's) when 0.
TFontPtr FontFor(int font_height, bool parent_font) {
  if (parent_font || font_height == 0) return nullptr;
  TFontPtr font(pango_font_description_new());
  // The absolute size is in pixels times PANGO_SCALE, not in points. A stored -13 and a stored 13
  // both give characters 13 pixels high.
  pango_font_description_set_absolute_size(font.get(), std::abs(font_height) * PANGO_SCALE);
  return font;
}

// The label a button or radio button draws its caption in, or null.
GtkWidget* CaptionLabelOf(GtkWidget* widget) {
  // Radio buttons pass this test too, as GtkRadioButton derives from GtkButton. A button with no
  // child, or with one that is not a label, gives null.
  if (!GTK_IS_BUTTON(widget)) return nullptr;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  return GTK_IS_LABEL(child) ? child : nullptr;
}

}  // namespace

TControl::TControl(GtkWidget* widget, bool tab_stop)
    : widget_(GTK_WIDGET(g_object_ref_sink(widget))), tab_stop_(tab_stop) {
  // Must come before no-show-all is set, as GTK skips a widget with that flag. It shows inner
  // widgets too, such as a button's label, and matches the initial visible_ of true.
  gtk_widget_show_all(widget);
  // Only Visible decides whether the control shows, not a show_all on the window.
  gtk_widget_set_no_show_all(widget, TRUE);
  gtk_widget_set_can_focus(widget, tab_stop ? TRUE : FALSE);
}

void TControl::AttachTo(TContainer& parent, int tab_order) {
  // Set before ApplyBounds, which positions the widget only when there is a parent. Left and Top
  // set earlier were merely stored and take effect here.
  parent_ = &parent;
  tab_order_ = tab_order;
  gtk_fixed_put(parent.ClientArea(), Widget(), left_, top_);
  ApplyBounds();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Unchanged bounds stop here, so the parent hears only of real changes.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyBounds();
  if (parent_ != nullptr) parent_->ChildBoundsChanged(*this);
}

void TControl::ApplyBounds() {
  if (parent_ != nullptr) gtk_fixed_move(parent_->ClientArea(), Widget(), left_, top_);
  // Tested after the move: a control that sizes itself is still positioned by Left and Top.
  if (SizesItself()) return;
  // -1 asks GTK for the natural size, each direction on its own: Width 80 with Height 0 requests
  // (80, -1).
  gtk_widget_set_size_request(Widget(), width_ > 0 ? width_ : -1, height_ > 0 ? height_ : -1);
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible) {
    gtk_widget_show(Widget());
  } else {
    gtk_widget_hide(Widget());
  }
  if (parent_ != nullptr) parent_->ChildBoundsChanged(*this);
}

// The parent is told only if there is one. A value set before AttachTo is replaced by the order
// passed there.
void TControl::SetTabOrder(int tab_order) {
  tab_order_ = tab_order;
  if (parent_ != nullptr) parent_->UpdateTabOrder();
}

void TControl::SetTabStop(bool tab_stop) {
  tab_stop_ = tab_stop;
  gtk_widget_set_can_focus(Widget(), tab_stop ? TRUE : FALSE);
}

// Setting a colour also ends ParentColor, so the last call wins: Color followed by ParentColor
// True shows the theme's colour, the reverse order shows the control's own.
void TControl::SetColor(TOptionalColor color) {
  color_ = color;
  parent_color_ = false;
  ApplyColor();
}

// Leaves color_ untouched, so switching back to false restores the colour set before.
void TControl::SetParentColor(bool parent_color) {
  parent_color_ = parent_color;
  ApplyColor();
}

void TControl::ApplyColor() {
  const bool own_color = color_ && !parent_color_;
  for (GtkStateType state : kStates) {
    if (own_color) {
      const GdkColor color = ToGdkColor(*color_);
      gtk_widget_modify_bg(Widget(), state, &color);
    } else {
      // A null colour undoes an earlier modify_bg for this state.
      gtk_widget_modify_bg(Widget(), state, nullptr);
    }
  }
  // The widget's own text colour draws its focus mark.
  ModifyTextColors(Widget(), TextColorsFor(color_, parent_color_));
  StyleCaptionLabel();
}

void TControl::SetFontHeight(int font_height) {
  font_height_ = font_height;
  parent_font_ = false;
  ApplyFont();
}

void TControl::SetParentFont(bool parent_font) {
  parent_font_ = parent_font;
  ApplyFont();
}

void TControl::ApplyFont() {
  // The temporary font lives until the call returns and is then freed. A null font takes back an
  // earlier change.
  gtk_widget_modify_font(Widget(), FontFor(font_height_, parent_font_).get());
  StyleCaptionLabel();
}

void TControl::StyleCaptionLabel() {
  GtkWidget* label = CaptionLabelOf(Widget());
  if (label == nullptr) return;
  ModifyTextColors(label, TextColorsFor(color_, parent_color_));
  gtk_widget_modify_font(label, FontFor(font_height_, parent_font_).get());
}

void TControl::SetFocus() {
  // A control that is no tab stop has can-focus off, and GTK gives the focus only to widgets that
  // have it on.
  gtk_widget_set_can_focus(Widget(), TRUE);
  gtk_widget_grab_focus(Widget());
}

std::string TControl::AccessibleName() const {
  const char* name = atk_object_get_name(gtk_widget_get_accessible(Widget()));
  // ATK returns null when no name is set, and a std::string must not be built from null.
  return name != nullptr ? name : "";
}

void TControl::SetAccessibleName(std::string_view name) {
  // Nothing here resets this flag, so from now on names implied by a caption or label are ignored,
  // even if the name given is empty.
  own_accessible_name_ = true;
  atk_object_set_name(gtk_widget_get_accessible(Widget()), std::string(name).c_str());
}

void TControl::SetImpliedAccessibleName(std::string_view name) {
  if (own_accessible_name_) return;
  atk_object_set_name(gtk_widget_get_accessible(Widget()), std::string(name).c_str());
}

std::string TControl::AccessibleDescription() const {
  const char* description = atk_object_get_description(gtk_widget_get_accessible(Widget()));
  return description != nullptr ? description : "";
}

void TControl::SetAccessibleDescription(std::string_view description) {
  atk_object_set_description(gtk_widget_get_accessible(Widget()), std::string(description).c_str());
}

// Values are parsed before the setter runs, so text that makes a parser throw leaves the control
// unchanged. TabOrder and TabStop count only where HasTabOrder() holds; for a TLabel they go on to
// TComponent like an unknown property.
bool TControl::ApplyProperty(std::string_view property, std::string_view value) {
  if (property == "Left") {
    SetBounds(ParseInteger(value), top_, width_, height_);
  } else if (property == "Top") {
    SetBounds(left_, ParseInteger(value), width_, height_);
  } else if (property == "Width") {
    SetBounds(left_, top_, ParseNonNegative(value), height_);
  } else if (property == "Height") {
    SetBounds(left_, top_, width_, ParseNonNegative(value));
  } else if (property == "Visible") {
    SetVisible(ParseBoolean(value));
  } else if (property == "TabOrder" && HasTabOrder()) {
    SetTabOrder(ParseNonNegative(value));
  } else if (property == "TabStop" && HasTabOrder()) {
    SetTabStop(ParseBoolean(value));
  } else if (property == "Color") {
    SetColor(ParseColor(value));
  } else if (property == "ParentColor") {
    SetParentColor(ParseBoolean(value));
  } else if (property == "Font.Height") {
    SetFontHeight(ParseInteger(value));
  } else if (property == "ParentFont") {
    SetParentFont(ParseBoolean(value));
  } else if (property == "AccessibleName") {
    SetAccessibleName(value);
  } else if (property == "AccessibleDescription") {
    SetAccessibleDescription(value);
  } else {
    return TComponent::ApplyProperty(property, value);
  }
  return true;
}

void TCaptionedControl::SetCaption(std::string_view caption) {
  caption_ = caption;
  // Must run before StyleCaptionLabel, as it may replace the child label, and the new one would
  // otherwise lack the control's colours and font.
  ShowCaption(caption_);
  StyleCaptionLabel();
  SetImpliedAccessibleName(caption_);
}

bool TCaptionedControl::ApplyProperty(std::string_view property, std::string_view value) {
  if (property == "Caption") {
    SetCaption(value);
    return true;
  }
  return TControl::ApplyProperty(property, value);
}

}  // namespace splitta::components
