// SPDX-License-Identifier: GPL-3.0-or-later
// Controls built by code inside a form, checked against the GTK widgets they drive.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/controls/button.h"
#include "components/controls/edit.h"
#include "components/controls/label.h"
#include "components/controls/progress_bar.h"
#include "components/controls/radio_button.h"
#include "components/controls/radio_group.h"
#include "components/controls/text_colors.h"
#include "components/form.h"
#include "tests/support/dark_theme.h"
#include "tests/support/gtk_events.h"
#include "tests/support/message_box_probe.h"

namespace splitta::components {
namespace {

// Builds controls by code inside a real form and compares what they report with the state of the
// GTK widgets behind them. Each control enters through Add, which leaves its ownership with the
// form, so the references that tests hold last as long as the fixture. Tests that need sizes,
// focus or resolved styles call Show after placing their controls, because GTK assigns these while
// its event loop runs.
class ControlsTest : public ::testing::Test {
 protected:
  // Puts a new control under `parent`, which may be a group within the form, yet hands ownership
  // to the form in either case. The control is inserted before it gets its bounds.
  template <typename Control>
  Control& Add(TContainer& parent, int left, int top, int width, int height) {
    auto control = std::make_unique<Control>();
    // Taken before the move below, which leaves `control` empty; the object itself stays where it
    // is.
    Control& placed = *control;
    parent.InsertControl(placed);
    placed.SetBounds(left, top, width, height);
    form_.AdoptControl(std::move(control));
    return placed;
  }

  // Handles the queued events after showing, since GTK allocates sizes from the event loop and not
  // within the show call.
  void Show() {
    gtk_widget_show_all(GTK_WIDGET(form_.Window()));
    testing::PumpPendingEvents();
  }

  // The place GTK really gave the widget, which can differ from the bounds that were asked for.
  static GtkAllocation Allocation(const TControl& control) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(control.Widget(), &allocation);
    return allocation;
  }

  TForm form_;
};

TEST_F(ControlsTest, RadioButtonsOfOneParentExcludeEachOther) {
  auto& group = Add<TRadioGroup>(form_, 0, 0, 150, 120);
  auto& first = Add<TRadioButton>(group, 0, 0, 0, 0);
  auto& second = Add<TRadioButton>(group, 0, 0, 0, 0);
  auto& third = Add<TRadioButton>(group, 0, 0, 0, 0);
  // A button on another parent makes a choice of its own.
  auto& alone = Add<TRadioButton>(form_, 0, 130, 0, 0);

  // Nobody has checked anything yet: the first button added to each parent starts out checked.
  EXPECT_TRUE(first.Checked());
  EXPECT_TRUE(alone.Checked());
  third.SetChecked(true);
  EXPECT_FALSE(first.Checked());
  EXPECT_FALSE(second.Checked());
  EXPECT_TRUE(third.Checked());
  EXPECT_TRUE(alone.Checked());

  // Clearing the checked one directly leaves it checked: one is always selected.
  third.SetChecked(false);
  EXPECT_TRUE(third.Checked());

  // A click, as the user makes it, moves the choice.
  gtk_button_clicked(GTK_BUTTON(second.Widget()));
  EXPECT_TRUE(second.Checked());
  EXPECT_FALSE(third.Checked());
  EXPECT_FALSE(first.Checked());
}

TEST_F(ControlsTest, RadioGroupRearrangesWhenItsSizeChanges) {
  auto& group = Add<TRadioGroup>(form_, 8, 8, 192, 101);
  // The sixes come back below as margins: the first button starts at 6, the width is the inner
  // width less 12, and the last button ends 6 above the bottom.
  group.SetChildLayout({6, 6, true});
  std::vector<TRadioButton*> buttons;
  for (int i = 0; i < 3; ++i) buttons.push_back(&Add<TRadioButton>(group, 0, 0, 0, 0));
  Show();
  // Read before the resize, as the later check needs the old height to show that the buttons grew.
  const int first_height = buttons[0]->Height();
  EXPECT_EQ(buttons[0]->Top(), 6);
  EXPECT_EQ(buttons[1]->Top(), 6 + first_height);

  group.SetBounds(8, 8, 292, 161);
  GtkAllocation inner;
  // Waits for the group and its button together, since the new sizes arrive through the event
  // loop. A group 292 wide leaves 288 inside its frame, and 6 off each side makes the button 276.
  ASSERT_TRUE(testing::PumpEventsUntil([&] {
    gtk_widget_get_allocation(GTK_WIDGET(group.ClientArea()), &inner);
    return inner.width == 288 && Allocation(*buttons[0]).width == 276;
  }));
  EXPECT_EQ(buttons[0]->Width(), inner.width - 12);
  EXPECT_GT(buttons[0]->Height(), first_height);
  EXPECT_EQ(buttons[2]->Top() + buttons[2]->Height(), inner.height - 6);
  EXPECT_EQ(buttons[1]->Top(), buttons[0]->Top() + buttons[0]->Height());
}

TEST_F(ControlsTest, ProgressBarHandsOnlyPixelChangesToTheToolkit) {
  auto& bar = Add<TProgressBar>(form_, 0, 0, 100, 20);
  Show();
  // The pixel arithmetic below holds only at this width: 1000 positions over 100 pixels make 10
  // positions a pixel.
  ASSERT_EQ(Allocation(bar).width, 100);
  // Reads the fraction GTK was last given, so it can be told apart from Position when the two
  // differ.
  auto drawn = [&] { return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar.Widget())); };
  bar.SetMin(0);
  bar.SetMax(1000);
  bar.SetStep(1);
  bar.SetPosition(0);
  EXPECT_DOUBLE_EQ(drawn(), 0.0);

  // Nine steps fill less than one pixel of 100: Position follows, the drawing does not.
  for (int i = 0; i < 9; ++i) bar.StepIt();
  EXPECT_EQ(bar.Position(), 9);
  EXPECT_DOUBLE_EQ(drawn(), 0.0);
  // The tenth step completes a pixel: 10 * 100 / 1000 = 1, drawn as 1 / 100 = 0.01. At position 9
  // it was 0.9 of a pixel, drawn as 0.
  bar.StepIt();
  EXPECT_EQ(bar.Position(), 10);
  EXPECT_DOUBLE_EQ(drawn(), 0.01);

  // A step past the end stops at the maximum: 10 + 5000 gives 1000.
  bar.SetStep(5000);
  bar.StepIt();
  EXPECT_EQ(bar.Position(), 1000);
  EXPECT_DOUBLE_EQ(drawn(), 1.0);

  // Max equal to Min draws an empty bar.
  bar.SetMax(0);
  // Lowering the maximum pulls the position down from 1000 with it. The range is now 0, so the
  // fraction cannot come from dividing by it.
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_DOUBLE_EQ(drawn(), 0.0);
}

TEST_F(ControlsTest, ProgressBarDrawsBlocksUnlessSmooth) {
  auto& bar = Add<TProgressBar>(form_, 0, 0, 100, 20);
  // Starts at the value that is not expected, so the check passes only if g_object_get really
  // wrote to it.
  GtkProgressBarStyle style = GTK_PROGRESS_CONTINUOUS;
  g_object_get(bar.Widget(), "bar-style", &style, nullptr);
  EXPECT_EQ(style, GTK_PROGRESS_DISCRETE);
  EXPECT_STREQ(gtk_progress_bar_get_text(GTK_PROGRESS_BAR(bar.Widget())), nullptr);
  bar.SetSmooth(true);
  g_object_get(bar.Widget(), "bar-style", &style, nullptr);
  EXPECT_EQ(style, GTK_PROGRESS_CONTINUOUS);
}

constexpr GtkStateType kAllStates[] = {GTK_STATE_NORMAL, GTK_STATE_ACTIVE, GTK_STATE_PRELIGHT,
                                       GTK_STATE_SELECTED, GTK_STATE_INSENSITIVE};

// GDK keeps 16 bits a channel; the high byte is the 8-bit value, so 0xFFFF becomes 0xFF.
TColor ToColor(const GdkColor& color) {
  return {static_cast<std::uint8_t>(color.red >> 8), static_cast<std::uint8_t>(color.green >> 8),
          static_cast<std::uint8_t>(color.blue >> 8)};
}

// The label a button draws its caption in.
GtkWidget* CaptionLabel(const TButton& button) {
  return gtk_bin_get_child(GTK_BIN(button.Widget()));
}

TEST_F(ControlsTest, ColorPaintsTheButtonInEveryStateUntilParentColorReturns) {
  auto& button = Add<TButton>(form_, 0, 0, 75, 25);
  button.SetCaption("go");
  button.SetColor(TColor{0, 255, 0});
  // The modifier style holds only what was set on this widget itself, and its flags tell which
  // colours those are; theme colours do not appear here.
  GtkRcStyle* style = gtk_widget_get_modifier_style(button.Widget());
  for (GtkStateType state : kAllStates) {
    SCOPED_TRACE(state);
    EXPECT_TRUE(style->color_flags[state] & GTK_RC_BG);
    EXPECT_EQ(style->bg[state].red, 0);
    // The 8-bit 255 must widen to the full 0xFFFF, not to 0xFF00.
    EXPECT_EQ(style->bg[state].green, 0xFFFF);
    EXPECT_EQ(style->bg[state].blue, 0);
    EXPECT_TRUE(style->color_flags[state] & GTK_RC_FG);
  }
  EXPECT_FALSE(button.ParentColor());

  button.SetParentColor(true);
  // Fetched again because changing a widget's style can replace this object, which would leave the
  // earlier pointer stale.
  style = gtk_widget_get_modifier_style(button.Widget());
  GtkRcStyle* label_style = gtk_widget_get_modifier_style(CaptionLabel(button));
  for (GtkStateType state : kAllStates) {
    SCOPED_TRACE(state);
    EXPECT_FALSE(style->color_flags[state] & (GTK_RC_BG | GTK_RC_FG));
    EXPECT_FALSE(label_style->color_flags[state] & GTK_RC_FG);
  }
}

// Under a theme with light text the caption of a lime button must not take the theme's text
// colour. Read back from the styles GTK resolved for the widgets, in the state each is in.
TEST_F(ControlsTest, CaptionOnAColourOfItsOwnStaysReadableUnderADarkTheme) {
  const TColor lime{0, 255, 0};
  auto& button = Add<TButton>(form_, 0, 0, 75, 25);
  button.SetCaption("convert");
  button.SetColor(lime);
  auto& plain = Add<TButton>(form_, 0, 30, 40, 25);
  plain.SetCaption("?");
  testing::UseDarkTheme(GTK_WIDGET(form_.Window()));
  Show();
  // The theme reaches the window: a button without a colour shows light text on dark grey.
  EXPECT_EQ(ToColor(gtk_widget_get_style(CaptionLabel(plain))->fg[GTK_STATE_NORMAL]),
            (TColor{0xE0, 0xE0, 0xE0}));
  // The toolkit puts a new caption into a new label, which must get the colours as well.
  button.SetCaption("again");

  // Finds the label anew on each call, as a caption change may have replaced it. An ASSERT that
  // fails in here leaves only the lambda, not the test.
  auto check_state = [&](GtkStateType state) {
    SCOPED_TRACE(state);
    GtkWidget* label = CaptionLabel(button);
    ASSERT_EQ(gtk_widget_get_state(button.Widget()), state);
    // The label must have followed the button into the state, or the colour read for that state
    // would not be the one on screen.
    ASSERT_EQ(gtk_widget_get_state(label), state);
    const TColor background = ToColor(gtk_widget_get_style(button.Widget())->bg[state]);
    const TColor text = ToColor(gtk_widget_get_style(label)->fg[state]);
    // The focus mark is drawn in the button's own text colour.
    const TColor focus_mark = ToColor(gtk_widget_get_style(button.Widget())->fg[state]);
    EXPECT_EQ(background, lime);
    EXPECT_LT(RelativeLuminance(text), 0.2) << "dark text";
    // By the WCAG formulas lime has a luminance of about 0.715, so 4.5 needs text of about 0.12 or
    // darker. The theme's light grey would reach only about 1.04.
    EXPECT_GE(ContrastRatio(text, background), 4.5);
    EXPECT_GE(ContrastRatio(focus_mark, background), 4.5);
  };
  for (GtkStateType state :
       {GTK_STATE_NORMAL, GTK_STATE_PRELIGHT, GTK_STATE_ACTIVE, GTK_STATE_SELECTED}) {
    gtk_widget_set_state(button.Widget(), state);
    check_state(state);
  }
  gtk_widget_set_state(button.Widget(), GTK_STATE_NORMAL);
  button.SetEnabled(false);
  check_state(GTK_STATE_INSENSITIVE);
  // Disabled text differs from enabled text, so the state can be seen.
  EXPECT_NE(ToColor(gtk_widget_get_style(CaptionLabel(button))->fg[GTK_STATE_INSENSITIVE]),
            ToColor(gtk_widget_get_style(CaptionLabel(button))->fg[GTK_STATE_NORMAL]));
}

TEST_F(ControlsTest, AccessibleNameOfItsOwnWinsOverCaptionAndLabel) {
  auto& button = Add<TButton>(form_, 0, 0, 40, 25);
  button.SetCaption("?");
  EXPECT_EQ(button.AccessibleName(), "?");
  button.SetAccessibleName("About");
  // Set after the accessible name, to show that a later caption changes the visible text and
  // leaves the name alone.
  button.SetCaption("!");
  EXPECT_EQ(button.AccessibleName(), "About");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button.Widget())), "!");

  auto& field = Add<TEdit>(form_, 0, 30, 100, 25);
  field.SetAccessibleName("Path");
  auto& label = Add<TLabel>(form_, 0, 60, 0, 0);
  label.SetCaption("File");
  label.SetFocusControl(field);
  EXPECT_EQ(field.AccessibleName(), "Path");

  auto& time = Add<TLabel>(form_, 0, 90, 0, 0);
  // Here only the description is set, so the name still follows the caption.
  time.SetAccessibleDescription("Run time");
  time.SetCaption("1m 5s");
  EXPECT_EQ(time.AccessibleName(), "1m 5s");
  EXPECT_EQ(time.AccessibleDescription(), "Run time");
  EXPECT_STREQ(atk_object_get_description(gtk_widget_get_accessible(time.Widget())), "Run time");
}

TEST_F(ControlsTest, EnterInAFieldRunsItsOnActivate) {
  auto& field = Add<TEdit>(form_, 0, 0, 100, 25);
  auto& other = Add<TEdit>(form_, 0, 30, 100, 25);
  std::vector<TComponent*> activated_by;
  field.SetOnActivate([&](TComponent* sender) { activated_by.push_back(sender); });
  Show();
  other.SetFocus();
  testing::SendKey(GTK_WIDGET(form_.Window()), GDK_Return);
  // Lets a wrongly delivered Enter arrive before the list is checked; without this the check could
  // pass too early.
  testing::PumpPendingEvents();
  EXPECT_TRUE(activated_by.empty()) << "Enter in another field";
  field.SetFocus();
  testing::SendKey(GTK_WIDGET(form_.Window()), GDK_Return);
  testing::SendKey(GTK_WIDGET(form_.Window()), GDK_KP_Enter);
  ASSERT_TRUE(testing::PumpEventsUntil([&] { return activated_by.size() == 2; }));
  EXPECT_EQ(activated_by[0], &field);
}

TEST_F(ControlsTest, FontHeightIsTheCharacterHeightInPixels) {
  auto& label = Add<TLabel>(form_, 0, 0, 0, 0);
  label.SetCaption("Label1");
  Show();
  const int normal_height = Allocation(label).height;
  label.SetFontHeight(-27);
  EXPECT_FALSE(label.ParentFont());
  const PangoFontDescription* font = gtk_widget_get_modifier_style(label.Widget())->font_desc;
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(pango_font_description_get_size_is_absolute(font));
  // Pango counts in units of 1 / PANGO_SCALE, so -27 is stored as 27 * PANGO_SCALE; the absolute
  // flag makes that pixels instead of points.
  EXPECT_EQ(pango_font_description_get_size(font), 27 * PANGO_SCALE);
  // The label grows to its larger text.
  ASSERT_TRUE(testing::PumpEventsUntil([&] { return Allocation(label).height >= 27; }));
  EXPECT_GT(Allocation(label).height, normal_height);
}

TEST_F(ControlsTest, HiddenControlStaysHiddenWhenTheWindowIsShown) {
  auto& label = Add<TLabel>(form_, 0, 0, 0, 0);
  auto& button = Add<TButton>(form_, 0, 30, 40, 25);
  // Must come before Show, whose gtk_widget_show_all would otherwise make every child visible.
  label.SetVisible(false);
  Show();
  EXPECT_FALSE(gtk_widget_get_visible(label.Widget()));
  // Mapped, not just visible: this proves that the window was really shown, so the hidden label
  // means something.
  EXPECT_TRUE(gtk_widget_get_mapped(button.Widget()));
  label.SetVisible(true);
  EXPECT_TRUE(gtk_widget_get_visible(label.Widget()));
}

TEST_F(ControlsTest, SetFocusReachesAControlThatIsNoTabStop) {
  auto& bar = Add<TProgressBar>(form_, 0, 0, 100, 20);
  Add<TButton>(form_, 0, 30, 40, 25);
  Show();
  // gtk_widget_grab_focus needs this flag, so SetFocus cannot rely on that call alone here.
  EXPECT_FALSE(gtk_widget_get_can_focus(bar.Widget()));
  bar.SetFocus();
  EXPECT_EQ(gtk_window_get_focus(form_.Window()), bar.Widget());
}

TEST(FormTest, OutlivesItsWindowBeingDestroyedFirst) {
  auto form = std::make_unique<TForm>();
  auto button = std::make_unique<TButton>();
  TButton& placed = *button;
  form->InsertControl(placed);
  form->AdoptControl(std::move(button));
  int clicks = 0;
  placed.SetOnClick([&clicks](TComponent*) { ++clicks; });

  // As when the window manager closes the window.
  gtk_widget_destroy(GTK_WIDGET(form->Window()));
  // The check reads the widget's memory, so the control must hold a reference that outlasts the
  // window's destruction.
  EXPECT_TRUE(GTK_IS_BUTTON(placed.Widget()));
  placed.Click();
  EXPECT_EQ(clicks, 1);
  // Destroys the form while `clicks` still exists, and after its window is gone: the destructor
  // must cope with a window already destroyed.
  form.reset();
}

}  // namespace
}  // namespace splitta::components
