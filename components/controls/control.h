// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "components/controls/component.h"
#include "components/controls/property_values.h"
#include "components/glib_ptr.h"

namespace splitta::components {

class TContainer;

// A control wraps one GTK widget placed at a pixel position in its parent's client area. The
// widget belongs to the parent container; the control keeps a reference of its own, so that
// the object stays valid after the window has been destroyed.
//
// Stored properties: Left, Top, Width, Height (0 means the widget's natural size), Visible,
// TabOrder, TabStop, Color, ParentColor, Font.Height, ParentFont, AccessibleName,
// AccessibleDescription.
class TControl : public TComponent {
 public:
  ~TControl() override = default;

  GtkWidget* Widget() const { return widget_.get(); }
  TContainer* Parent() const { return parent_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // Whether the control takes input; a disabled control is drawn greyed.
  bool Enabled() const { return gtk_widget_is_sensitive(Widget()) != FALSE; }
  void SetEnabled(bool enabled) { gtk_widget_set_sensitive(Widget(), enabled ? TRUE : FALSE); }

  // Position in the keyboard's walk through the parent's children, counted within the parent.
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int tab_order);
  // Whether the control takes part in the tab order at all.
  virtual bool HasTabOrder() const { return true; }

  // Whether the keyboard focus stops here.
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool tab_stop);

  // Background colour in every state; none follows the theme. A control with a colour of its
  // own draws its text (and its focus mark) in black or white to match, not in the theme's
  // text colour.
  const TOptionalColor& Color() const { return color_; }
  void SetColor(TOptionalColor color);
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool parent_color);

  // Characters |Font.Height| pixels high (design data writes it negative); 0: the parent's font.
  int FontHeight() const { return font_height_; }
  void SetFontHeight(int font_height);
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool parent_font);

  // Gives the control the keyboard focus, also when it is no tab stop.
  void SetFocus();

  // What a screen reader says for the control. A name of its own wins over the one the control
  // takes from its caption or from the label that names it.
  std::string AccessibleName() const;
  void SetAccessibleName(std::string_view name);
  std::string AccessibleDescription() const;
  void SetAccessibleDescription(std::string_view description);

  bool ApplyProperty(std::string_view property, std::string_view value) override;

 protected:
  // Adopts a new widget (sinking its floating reference).
  TControl(GtkWidget* widget, bool tab_stop);

  // The name the control takes from its caption or label, unless it has a name of its own.
  void SetImpliedAccessibleName(std::string_view name);

  // A button draws its caption in a child label, which the toolkit replaces whenever the
  // caption changes: the new one must get the control's text colours and font again.
  void StyleCaptionLabel();

  // Controls that size themselves to their content ignore the stored Width and Height.
  virtual bool SizesItself() const { return false; }

 private:
  friend class TContainer;
  void AttachTo(TContainer& parent, int tab_order);
  void ApplyBounds();
  void ApplyColor();
  void ApplyFont();

  GObjectPtr<GtkWidget> widget_;
  TContainer* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  int tab_order_ = 0;
  bool tab_stop_;
  TOptionalColor color_;
  bool parent_color_ = true;
  int font_height_ = 0;
  bool parent_font_ = true;
  bool own_accessible_name_ = false;
};

// A control that shows a caption; the caption is also its accessible name unless it has one
// of its own.
class TCaptionedControl : public TControl {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption);

  bool ApplyProperty(std::string_view property, std::string_view value) override;

 protected:
  using TControl::TControl;
  virtual void ShowCaption(const std::string& caption) = 0;

 private:
  std::string caption_;
};

}  // namespace splitta::components
