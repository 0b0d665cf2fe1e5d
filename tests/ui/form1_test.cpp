// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, built from its design, under the test display.
#include "ui/form1.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/controls/text_colors.h"
#include "tests/support/dark_theme.h"
#include "tests/support/gtk_events.h"
#include "tests/support/message_box_probe.h"
#include "ui/form1_design.h"

namespace splitta::ui {
namespace {

using conversion::TLineEndStyle;

// Checks the main window against its design: where controls sit, how they look, what they are
// called, how focus moves and how the radio buttons choose a line end style. The fixture builds a
// new form for each of its tests but leaves it hidden, so a test can still change controls before
// it calls Show. Tests that need real geometry, mapping or focus must call Show first, because it
// handles events until the window is laid out. The table kPlaces drives the placement cases and
// also tells the resize and tab tests which controls to look at. The last test does without the
// fixture, because it needs a construction that fails.
class Form1Test : public ::testing::Test {
 public:
  // Public, unlike the fixture's other members, because the PrintTo function outside the class
  // names this type.
  struct Bounds {
    int left, top, width, height;
    bool operator==(const Bounds&) const = default;
  };

 protected:
  void SetUp() override {
    ElapsedSeconds = 99;  // FormCreate must reset it
    form_ = std::make_unique<TForm1>(Form1DesignText());
  }

  // Returns nothing because ASSERT_TRUE needs a void function; a failed wait is recorded and
  // leaves Show, not the calling test.
  void Show() {
    // Label1 stays hidden through this call unless a test made it visible beforehand, as
    // StartsInTheDesignedState checks.
    gtk_widget_show_all(GTK_WIDGET(form_->Window()));
    ASSERT_TRUE(testing::PumpEventsUntil(
        [&] { return gtk_widget_get_mapped(form_->RadioButton3->Widget()) != FALSE; }));
    // Handles what is still queued after the wait, so that sizes and focus read later are not
    // halfway through a change.
    testing::PumpPendingEvents();
  }

  // Place and size of a control inside its parent's client area.
  static Bounds BoundsOf(const components::TControl& control) {
    // The control must have a parent, so the form itself cannot be measured this way.
    GtkWidget* area = GTK_WIDGET(control.Parent()->ClientArea());
    int x = 0;
    int y = 0;
    // A GTK allocation is relative to the nearest GDK window, not to the parent control, so the
    // origin is translated instead. RadioButton1 thus comes out at 6, 6 inside RadioGroup1,
    // wherever the group lies in the form.
    gtk_widget_translate_coordinates(control.Widget(), area, 0, 0, &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(control.Widget(), &allocation);
    return {x, y, allocation.width, allocation.height};
  }

  std::unique_ptr<TForm1> form_;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints four numbers
// rather than raw bytes.
void PrintTo(const Form1Test::Bounds& b, std::ostream* out) {
  *out << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}

struct PlaceCase {
  // Serves both as the key for FindControl and as the suffix of the test name, so it must be
  // unique and hold only characters allowed in test names.
  std::string name;
  // Relative to the client area of the control's own parent, which is why the radio buttons have
  // small offsets.
  int left, top, width, height;
  bool sizes_itself;  // labels fit their text
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

// A control left out of this table is also left out of the resize test and shows up as "(none)" in
// the tab walk.
const PlaceCase kPlaces[] = {
    {"Button1", 8, 144, 75, 25, false},      {"ProgressBar1", 8, 184, 252, 20, false},
    {"Label1", 336, 170, 92, 34, true},      {"RadioGroup1", 8, 8, 192, 101, false},
    {"RadioButton1", 6, 6, 176, 24, false},  {"RadioButton2", 6, 30, 176, 24, false},
    {"RadioButton3", 6, 54, 176, 22, false}, {"Edit1", 224, 32, 300, 27, false},
    {"Edit2", 224, 82, 300, 27, false},      {"Label2", 224, 16, 58, 18, true},
    {"Label3", 224, 64, 69, 18, true},       {"Button2", 484, 208, 40, 25, false},
};

class Form1PlaceTest : public Form1Test, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Form1PlaceTest, ControlSitsWhereTheDesignPutsIt) {
  const PlaceCase& want = GetParam();
  components::TControl* control = form_->FindControl(want.name);
  ASSERT_NE(control, nullptr);
  // Label1 is hidden at start; show it to measure it.
  control->SetVisible(true);
  Show();
  const Bounds got = BoundsOf(*control);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  if (want.sizes_itself) {
    // Sized to the text in the toolkit's font: close to the design's size.
    EXPECT_NEAR(got.width, want.width, want.width / 4);
    // Integer division sets the tolerance. For Label1, 92 / 4 = 23 accepts widths from 69 to 115,
    // and 34 / 4 = 8 accepts heights from 26 to 42; the position above stays exact.
    EXPECT_NEAR(got.height, want.height, want.height / 4);
  } else {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
  }
}

INSTANTIATE_TEST_SUITE_P(Design, Form1PlaceTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& case_info) { return case_info.param.name; });

TEST_F(Form1Test, MembersPointAtTheNamedControls) {
  // Building the form also sets the global Form1, which has to be the same object the fixture
  // owns.
  EXPECT_EQ(Form1, form_.get());
  const std::vector<std::pair<components::TControl*, std::string>> members = {
      {form_->Button1, "Button1"},
      {form_->Button2, "Button2"},
      {form_->Edit1, "Edit1"},
      {form_->Edit2, "Edit2"},
      {form_->Label1, "Label1"},
      {form_->Label2, "Label2"},
      {form_->Label3, "Label3"},
      {form_->ProgressBar1, "ProgressBar1"},
      {form_->RadioButton1, "RadioButton1"},
      {form_->RadioButton2, "RadioButton2"},
      {form_->RadioButton3, "RadioButton3"},
      {form_->RadioGroup1, "RadioGroup1"},
  };
  for (const auto& [member, name] : members) {
    // Stops at the first null member, because the next line dereferences it.
    ASSERT_NE(member, nullptr) << name;
    EXPECT_EQ(member->Name(), name);
  }
  EXPECT_EQ(form_->RadioButton1->Parent(), form_->RadioGroup1);
  EXPECT_EQ(form_->Button1->Parent(), form_.get());
}

TEST_F(Form1Test, StartsInTheDesignedState) {
  Show();
  EXPECT_STREQ(gtk_window_get_title(form_->Window()), "splitta");
  int x = 0;
  int y = 0;
  // This origin includes any frame a window manager adds, so it is the outer corner of the window
  // and not that of the client area.
  gdk_window_get_root_origin(gtk_widget_get_window(GTK_WIDGET(form_->Window())), &x, &y);
  EXPECT_EQ(x, 408);
  EXPECT_EQ(y, 352);
  GtkAllocation client;
  gtk_widget_get_allocation(GTK_WIDGET(form_->ClientArea()), &client);
  EXPECT_EQ(client.width, 548);
  EXPECT_EQ(client.height, 243);
  EXPECT_TRUE(gtk_window_get_resizable(form_->Window()));

  EXPECT_TRUE(form_->RadioButton1->Checked());
  EXPECT_FALSE(form_->RadioButton2->Checked());
  EXPECT_FALSE(form_->RadioButton3->Checked());
  EXPECT_EQ(form_->SelectedLineEndStyle(), TLineEndStyle::lesLinux);
  EXPECT_EQ(form_->Edit1->Text(), "");
  EXPECT_EQ(form_->Edit2->Text(), "");
  EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(form_->Edit1->Widget())));
  EXPECT_FALSE(gtk_widget_get_visible(form_->Label1->Widget()));
  EXPECT_TRUE(gtk_widget_get_mapped(form_->Label2->Widget()));
  // SetUp stored 99 before building the form, so a zero here shows that construction reset the
  // counter.
  EXPECT_EQ(ElapsedSeconds, 0);
  EXPECT_TRUE(SourceText.empty());
  EXPECT_TRUE(ResultText.empty());

  EXPECT_EQ(form_->ProgressBar1->Min(), 1);
  EXPECT_EQ(form_->ProgressBar1->Max(), 1617);
  EXPECT_EQ(form_->ProgressBar1->Position(), 1);
  EXPECT_EQ(form_->ProgressBar1->Step(), 1);
  EXPECT_FALSE(form_->ProgressBar1->Smooth());
  // The position equals the minimum, so the filled share is (1 - 1) / (1617 - 1) = 0 even though
  // Position is 1.
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(form_->ProgressBar1->Widget())),
                   0.0);
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(form_->RadioGroup1->Widget())), "OS");
  // Smaller than the 192 by 101 that kPlaces gives for the whole group: the frame and its caption
  // take 4 pixels across and 19 down.
  EXPECT_EQ(form_->RadioGroup1->ClientWidth(), 188);
  EXPECT_EQ(form_->RadioGroup1->ClientHeight(), 82);
  EXPECT_TRUE(form_->RadioGroup1->AutoFill());
}

TEST_F(Form1Test, LooksAsDesigned) {
  // The convert button is lime in every state; the "?" button keeps the theme.
  GtkRcStyle* style = gtk_widget_get_modifier_style(form_->Button1->Widget());
  for (GtkStateType state : {GTK_STATE_NORMAL, GTK_STATE_PRELIGHT, GTK_STATE_ACTIVE}) {
    // The flag says whether a background was set for this state; without it the colour fields
    // below would mean nothing. Channels have 16 bits, so full green is 0xFFFF.
    EXPECT_TRUE(style->color_flags[state] & GTK_RC_BG) << state;
    EXPECT_EQ(style->bg[state].red, 0) << state;
    EXPECT_EQ(style->bg[state].green, 0xFFFF) << state;
    EXPECT_EQ(style->bg[state].blue, 0) << state;
  }
  style = gtk_widget_get_modifier_style(form_->Button2->Widget());
  EXPECT_FALSE(style->color_flags[GTK_STATE_NORMAL] & GTK_RC_BG);

  const PangoFontDescription* font =
      gtk_widget_get_modifier_style(form_->Label1->Widget())->font_desc;
  ASSERT_NE(font, nullptr);
  // An absolute size is in device units and does not change with the screen's resolution, unlike
  // one in points. Pango stores it multiplied by PANGO_SCALE, so 27 is held as 27 * 1024 = 27648.
  EXPECT_TRUE(pango_font_description_get_size_is_absolute(font));
  EXPECT_EQ(pango_font_description_get_size(font), 27 * PANGO_SCALE);
  // No font description means no override: Label2 keeps the theme's font.
  EXPECT_EQ(gtk_widget_get_modifier_style(form_->Label2->Widget())->font_desc, nullptr);

  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(form_->Button1->Widget())), "convert");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(form_->Button2->Widget())), "?");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(form_->Label1->Widget())), "Label1");
}

struct ChoiceCase {
  std::string name;
  // The number in the control's name; the array index is one less.
  int button;  // 1 to 3
  TLineEndStyle want;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

const ChoiceCase kChoices[] = {
    {"Windows", 2, TLineEndStyle::lesWindows},
    {"MacOS", 3, TLineEndStyle::lesMacOS},
    {"BackToLinux", 1, TLineEndStyle::lesLinux},
};

class Form1ChoiceTest : public Form1Test, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Form1ChoiceTest, ClickSelectsOneStyleAndClearsTheOthers) {
  Show();
  // Listed in the order of their numbers, since the index arithmetic below depends on it.
  components::TRadioButton* buttons[] = {form_->RadioButton1, form_->RadioButton2,
                                         form_->RadioButton3};
  // Start from another button than the one clicked.
  gtk_button_clicked(GTK_BUTTON(buttons[GetParam().button % 3]->Widget()));
  // As button counts from 1, the index button % 3 used above is the one after the target, wrapping
  // round: 2 starts from RadioButton3, 3 from RadioButton1 and 1 from RadioButton2. Without that
  // first click the Linux case would click a button that is already checked and prove nothing.
  gtk_button_clicked(GTK_BUTTON(buttons[GetParam().button - 1]->Widget()));
  testing::PumpPendingEvents();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->Checked(), i == GetParam().button - 1) << "RadioButton" << i + 1;
  }
  EXPECT_EQ(form_->SelectedLineEndStyle(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Design, Form1ChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const auto& case_info) { return case_info.param.name; });

TEST_F(Form1Test, ClickingTheCheckedButtonKeepsItChecked) {
  Show();
  // RadioButton1 is checked from the start, so this is a second click on the same choice; it must
  // not leave the group with none selected.
  gtk_button_clicked(GTK_BUTTON(form_->RadioButton1->Widget()));
  EXPECT_TRUE(form_->RadioButton1->Checked());
  EXPECT_EQ(form_->SelectedLineEndStyle(), TLineEndStyle::lesLinux);
}

TEST_F(Form1Test, ResizingTheWindowMovesAndStretchesNothing) {
  // Made visible so that its bounds are real ones and it takes part in the comparison.
  form_->Label1->SetVisible(true);
  Show();
  std::vector<std::pair<components::TControl*, Bounds>> before;
  for (const PlaceCase& place : kPlaces) {
    components::TControl* control = form_->FindControl(place.name);
    before.emplace_back(control, BoundsOf(*control));
  }
  gtk_window_resize(form_->Window(), 900, 600);
  // A resize is only a request, carried out as events arrive. Measuring at once could compare the
  // old layout with itself and pass without testing anything.
  ASSERT_TRUE(testing::PumpEventsUntil([&] {
    GtkAllocation client;
    gtk_widget_get_allocation(GTK_WIDGET(form_->ClientArea()), &client);
    return client.width == 900 && client.height == 600;
  }));
  testing::PumpPendingEvents();
  for (const auto& [control, bounds] : before) {
    // Exact even for the labels that size themselves, since their text and font do not change in
    // between.
    EXPECT_EQ(BoundsOf(*control), bounds) << control->Name();
  }
}

TEST_F(Form1Test, TabWalksTheTabStopsInTabOrder) {
  Show();
  // Which control has the focus at first is not designed: walk from none.
  gtk_window_set_focus(form_->Window(), nullptr);
  std::vector<std::string> visited;
  // There are five tab stops, so the sixth step shows that the walk wraps round to Button1.
  for (int i = 0; i < 6; ++i) {
    gtk_widget_child_focus(GTK_WIDGET(form_->Window()), GTK_DIR_TAB_FORWARD);
    GtkWidget* focus = gtk_window_get_focus(form_->Window());
    // Stays if the focus is nowhere or on a widget that belongs to no control in kPlaces.
    std::string name = "(none)";
    for (const PlaceCase& place : kPlaces) {
      if (form_->FindControl(place.name)->Widget() == focus) name = place.name;
    }
    visited.push_back(name);
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"Button1", "RadioButton1", "Edit1", "Edit2",
                                               "Button2", "Button1"}));
  // The two unchecked radio buttons are in this list too, so the group counts as a single tab
  // stop, at its checked button.
  for (auto* control : std::vector<components::TControl*>{
           form_->ProgressBar1, form_->RadioGroup1, form_->RadioButton2, form_->RadioButton3,
           form_->Label1, form_->Label2, form_->Label3}) {
    EXPECT_FALSE(gtk_widget_get_can_focus(control->Widget())) << control->Name();
  }
}

// True if `from` has a relation of this type with `to` among its targets; an object without such a
// relation gives false.
bool HasRelation(AtkObject* from, AtkRelationType type, AtkObject* to) {
  AtkRelationSet* relations = atk_object_ref_relation_set(from);
  AtkRelation* relation = atk_relation_set_get_relation_by_type(relations, type);
  bool found = false;
  if (relation != nullptr) {
    GPtrArray* targets = atk_relation_get_target(relation);
    for (guint i = 0; i < targets->len; ++i) found = found || g_ptr_array_index(targets, i) == to;
  }
  // The set was returned with a reference that belongs to this function. The relation and its
  // target array are borrowed from it, so they must not be used after this line.
  g_object_unref(relations);
  return found;
}

TEST_F(Form1Test, ScreenReaderNamesEveryControl) {
  auto accessible = [](const components::TControl* control) {
    return gtk_widget_get_accessible(control->Widget());
  };
  const std::vector<std::pair<components::TControl*, std::string>> names = {
      {form_->Button1, "convert"},
      {form_->Button2, "About splitta"},
      {form_->ProgressBar1, "Conversion progress"},
      {form_->RadioGroup1, "OS"},
      {form_->RadioButton1, "Linux"},
      {form_->RadioButton2, "Windows"},
      {form_->RadioButton3, "MacOS"},
      {form_->Label2, "Input file"},
      {form_->Label3, "Output file"},
      {form_->Edit1, "Input file"},
      {form_->Edit2, "Output file"},
  };
  for (const auto& [control, name] : names) {
    const char* got = atk_object_get_name(accessible(control));
    // A missing name is compared as an empty one, which still fails because each expected name has
    // text.
    EXPECT_STREQ(got != nullptr ? got : "", name.c_str()) << control->Name();
  }
  // The run-time label is read as its text, and says what that text is.
  form_->Label1->SetCaption("1m 5s");
  EXPECT_STREQ(atk_object_get_name(accessible(form_->Label1)), "1m 5s");
  EXPECT_STREQ(atk_object_get_description(accessible(form_->Label1)),
               "Run time of the last conversion");
  // The link between a label and its field is checked from both ends, since each object keeps its
  // own relation set.
  EXPECT_TRUE(
      HasRelation(accessible(form_->Label2), ATK_RELATION_LABEL_FOR, accessible(form_->Edit1)));
  EXPECT_TRUE(
      HasRelation(accessible(form_->Edit1), ATK_RELATION_LABELLED_BY, accessible(form_->Label2)));
  EXPECT_TRUE(
      HasRelation(accessible(form_->Label3), ATK_RELATION_LABEL_FOR, accessible(form_->Edit2)));
  EXPECT_TRUE(
      HasRelation(accessible(form_->Edit2), ATK_RELATION_LABELLED_BY, accessible(form_->Label3)));
  // The counter-check: a label must not be linked to the other field, and HasRelation must look at
  // the target rather than just the type.
  EXPECT_FALSE(
      HasRelation(accessible(form_->Label2), ATK_RELATION_LABEL_FOR, accessible(form_->Edit2)));
}

TEST_F(Form1Test, FocusStartsInTheInputFieldAndEnterMovesItToTheOutputField) {
  // Were Enter to convert, this path would end the test with an unreported failure.
  form_->Edit1->SetText("/nonexistent/input");
  Show();
  EXPECT_EQ(gtk_window_get_focus(form_->Window()), form_->Edit1->Widget());
  testing::SendKey(GTK_WIDGET(form_->Window()), GDK_Return);
  ASSERT_TRUE(testing::PumpEventsUntil(
      [&] { return gtk_window_get_focus(form_->Window()) == form_->Edit2->Widget(); }));
  // Gives a conversion wrongly started by Enter the chance to show its effects before the two
  // checks below look for them.
  testing::PumpPendingEvents();
  EXPECT_FALSE(form_->Label1->Visible());
  EXPECT_TRUE(form_->Button1->Enabled());
}

TEST_F(Form1Test, ConvertCaptionStaysDarkOnLimeUnderADarkTheme) {
  testing::UseDarkTheme(GTK_WIDGET(form_->Window()));
  Show();
  // GDK channels have 16 bits and TColor has 8, so the high byte is kept: 0xFFFF becomes 255.
  auto color = [](const GdkColor& gdk) {
    return components::TColor{static_cast<std::uint8_t>(gdk.red >> 8),
                              static_cast<std::uint8_t>(gdk.green >> 8),
                              static_cast<std::uint8_t>(gdk.blue >> 8)};
  };
  // The resolved style, theme and overrides combined, is what gets drawn; the modifier style used
  // in LooksAsDesigned would miss the theme's part.
  GtkStyle* button = gtk_widget_get_style(form_->Button1->Widget());
  // The caption is drawn by the label inside the button, which has its own style, so the text
  // colour must be read from that child.
  GtkStyle* caption = gtk_widget_get_style(gtk_bin_get_child(GTK_BIN(form_->Button1->Widget())));
  GtkStyle* about = gtk_widget_get_style(gtk_bin_get_child(GTK_BIN(form_->Button2->Widget())));
  // The "?" button follows the theme: light text.
  EXPECT_GT(components::RelativeLuminance(color(about->fg[GTK_STATE_NORMAL])), 0.7);
  // The convert button is disabled while a run goes on: it must stay readable then too.
  for (GtkStateType state : {GTK_STATE_NORMAL, GTK_STATE_PRELIGHT, GTK_STATE_ACTIVE,
                             GTK_STATE_SELECTED, GTK_STATE_INSENSITIVE}) {
    EXPECT_EQ(color(button->bg[state]), (components::TColor{0, 255, 0})) << "state " << state;
    EXPECT_GE(components::ContrastRatio(color(caption->fg[state]), color(button->bg[state])), 4.5)
        << "state " << state;
  }
}

// Uses no fixture, because SetUp would build a valid form and set Form1 first.
TEST(Form1ConstructionTest, FailingConstructionLeavesNoForm1) {
  std::string design = Form1DesignText();
  // Both strings are 11 characters long and only the first match changes. Were the text not in the
  // design, find would return npos and replace would throw, failing the test here.
  design.replace(design.find("Class=TEdit"), 11, "Class=TMemo");
  EXPECT_THROW(TForm1{design}, std::runtime_error);
  // C++ does not run the destructor of an object whose constructor threw, so the construction
  // itself must leave the global null.
  EXPECT_EQ(Form1, nullptr);
}

}  // namespace
}  // namespace splitta::ui
