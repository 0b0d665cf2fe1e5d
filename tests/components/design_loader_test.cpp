// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/design_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/controls/button.h"
#include "components/controls/edit.h"
#include "components/controls/label.h"
#include "components/controls/progress_bar.h"
#include "components/controls/radio_button.h"
#include "components/controls/radio_group.h"

namespace splitta::components {
namespace {

// A form class with two published handlers that record their calls.
class TTestForm : public TForm {
 public:
  std::string_view ClassName() const override { return "TTestForm"; }

  void Clicked(TComponent* sender) { clicked_by.push_back(sender); }
  void Created(TComponent* sender) { created_by.push_back(sender); }

  // Pairs the names that the design text uses in its OnClick and OnCreate lines with methods of
  // this very object, so calls made through the table are recorded in this form's two vectors.
  THandlerTable Handlers() {
    return PublishHandlers(*this,
                           {{"Clicked", &TTestForm::Clicked}, {"Created", &TTestForm::Created}});
  }

  std::vector<TComponent*> clicked_by;
  std::vector<TComponent*> created_by;
};

// The shared good design. Its stored values often go against the order of the text, so a test can
// tell which of the two won: Go comes after Group yet has TabOrder 0, and Name refers to Path,
// which is defined after it. Properties such as TabStop and Step are left out so that defaults
// show.
constexpr const char* kDesign = R"([Main]
Class=TTestForm
Caption=Test window
Left=20
Top=30
ClientWidth=300
ClientHeight=200
OnCreate=Created

[Group]
Class=TRadioGroup
Parent=Main
Left=10
Top=10
Width=150
Height=100
Caption=Choice
TabOrder=1

[First]
Class=TRadioButton
Parent=Group
Caption=One

[Second]
Class=TRadioButton
Parent=Group
Caption=Two
Checked=True

[Go]
Class=TButton
Parent=Main
Left=170
Top=10
Width=80
Height=25
Caption=go
Color=#102030
TabOrder=0
OnClick=Clicked

[Name]
Class=TLabel
Parent=Main
Left=170
Top=50
Caption=File name
FocusControl=Path
Visible=False

[Path]
Class=TEdit
Parent=Main
Left=170
Top=70
Width=100
Height=25
Text=start

[Bar]
Class=TProgressBar
Parent=Main
Min=5
Max=3
Smooth=True
AccessibleName=Copy progress
AccessibleDescription=How much is copied
)";

class DesignLoaderTest : public ::testing::Test {
 protected:
  // Runs before each test body, on a fresh form. The handler table comes from the same form that
  // is loaded, otherwise the recorded calls would land in another object.
  void SetUp() override { LoadDesign(form_, kDesign, form_.Handlers()); }

  TTestForm form_;
};

TEST_F(DesignLoaderTest, AppliesTheFormProperties) {
  EXPECT_EQ(form_.Name(), "Main");
  EXPECT_EQ(form_.Caption(), "Test window");
  EXPECT_STREQ(gtk_window_get_title(form_.Window()), "Test window");
  EXPECT_EQ(form_.Left(), 20);
  EXPECT_EQ(form_.Top(), 30);
  int width = 0;
  int height = 0;
  // Reads the default size stored on the window, so the form need not be shown; ClientWidth and
  // ClientHeight are expected to arrive here unchanged.
  gtk_window_get_default_size(form_.Window(), &width, &height);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);
}

TEST_F(DesignLoaderTest, CreatesControlsInDesignOrderInsideTheirParents) {
  std::vector<std::string> top_level;
  // Only direct children are expected here: First and Second name Group as their parent, so they
  // must not appear in the form's own list.
  for (TControl* control : form_.Controls()) top_level.push_back(control->Name());
  EXPECT_EQ(top_level, (std::vector<std::string>{"Group", "Go", "Name", "Path", "Bar"}));

  auto& group = form_.ControlNamed<TRadioGroup>("Group");
  // Asserted rather than expected, because the lines below index the list and would read past its
  // end if a child were missing.
  ASSERT_EQ(group.Controls().size(), 2U);
  EXPECT_EQ(group.Controls()[0]->Name(), "First");
  EXPECT_EQ(group.Controls()[1]->Name(), "Second");
  EXPECT_EQ(group.Controls()[0]->Parent(), &group);
  // The toolkit's widget tree has to agree with the component tree: a child sits in its parent's
  // client area, and the form's client area sits directly in the window.
  EXPECT_EQ(gtk_widget_get_parent(group.Controls()[0]->Widget()), GTK_WIDGET(group.ClientArea()));
  EXPECT_EQ(gtk_widget_get_parent(group.Widget()), GTK_WIDGET(form_.ClientArea()));
  EXPECT_EQ(gtk_widget_get_parent(GTK_WIDGET(form_.ClientArea())), GTK_WIDGET(form_.Window()));
}

TEST_F(DesignLoaderTest, AppliesStoredPropertiesAndKeepsDefaults) {
  auto& go = form_.ControlNamed<TButton>("Go");
  EXPECT_EQ(go.Caption(), "go");
  // Checks the widget besides the property, since a caption kept only in the component would never
  // reach the screen.
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(go.Widget())), "go");
  EXPECT_EQ(go.Left(), 170);
  EXPECT_EQ(go.Width(), 80);
  // The digits of #102030 are read in pairs as red, green and blue: 10, 20 and 30, all
  // hexadecimal.
  EXPECT_EQ(go.Color(), (TColor{0x10, 0x20, 0x30}));
  EXPECT_TRUE(go.TabStop());  // default of a button
  EXPECT_TRUE(go.Visible());

  auto& name = form_.ControlNamed<TLabel>("Name");
  EXPECT_FALSE(name.Visible());
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(name.Widget())), "File name");

  auto& path = form_.ControlNamed<TEdit>("Path");
  EXPECT_EQ(path.Text(), "start");
  // The design stores no length limit for Path, and GTK uses 0 for an entry without one.
  EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(path.Widget())), 0);

  auto& bar = form_.ControlNamed<TProgressBar>("Bar");
  // Min 5 then Max 3: the range rules lower Min to 3.
  EXPECT_EQ(bar.Min(), 3);
  EXPECT_EQ(bar.Max(), 3);
  EXPECT_EQ(bar.Position(), 3);
  EXPECT_EQ(bar.Step(), 10);  // not stored: default
  EXPECT_TRUE(bar.Smooth());
  EXPECT_FALSE(bar.TabStop());
  EXPECT_EQ(bar.AccessibleName(), "Copy progress");
  EXPECT_EQ(bar.AccessibleDescription(), "How much is copied");

  EXPECT_TRUE(form_.ControlNamed<TRadioButton>("Second").Checked());
  EXPECT_FALSE(form_.ControlNamed<TRadioButton>("First").Checked());
}

TEST_F(DesignLoaderTest, BindsClickHandlersToTheFormsMethods) {
  auto& go = form_.ControlNamed<TButton>("Go");
  // Emits the button's clicked signal directly, so no shown window or pointer event is needed, and
  // the handler has run by the time the call returns.
  gtk_button_clicked(GTK_BUTTON(go.Widget()));
  ASSERT_EQ(form_.clicked_by.size(), 1U);
  // The sender is the button that was clicked, not the form that owns the handler.
  EXPECT_EQ(form_.clicked_by[0], &go);
  EXPECT_TRUE(form_.created_by.empty());
}

TEST_F(DesignLoaderTest, OnCreateRunsOnlyWhenTheFormAsks) {
  // Loading has already happened in SetUp, so an empty list proves that it binds OnCreate without
  // calling it. DoCreate then makes the single call, with the form itself as sender.
  EXPECT_TRUE(form_.created_by.empty());
  form_.DoCreate();
  ASSERT_EQ(form_.created_by.size(), 1U);
  EXPECT_EQ(form_.created_by[0], &form_);
}

TEST_F(DesignLoaderTest, TabOrderFollowsStoredValuesAndLeavesLabelsOut) {
  GList* chain = nullptr;
  // Returns false when no explicit chain was set on the container, in which case there would be no
  // list to walk. Path and Bar have no TabOrder, so they count by position: Group 0, Go 1, Name 2,
  // Path 3, Bar 4. The label uses up its place but does not appear.
  ASSERT_TRUE(gtk_container_get_focus_chain(GTK_CONTAINER(form_.ClientArea()), &chain));
  std::vector<GtkWidget*> widgets;
  for (GList* item = chain; item != nullptr; item = item->next) {
    widgets.push_back(GTK_WIDGET(item->data));
  }
  // The caller owns the list but not the widgets in it, so only the links are freed.
  g_list_free(chain);
  // Go 0, Group 1, then Path 3 and Bar 4 by their places in the design.
  EXPECT_EQ(widgets, (std::vector<GtkWidget*>{
                         form_.FindControl("Go")->Widget(), form_.FindControl("Group")->Widget(),
                         form_.FindControl("Path")->Widget(), form_.FindControl("Bar")->Widget()}));
}

TEST_F(DesignLoaderTest, LabelNamesItsField) {
  auto& name = form_.ControlNamed<TLabel>("Name");
  auto& path = form_.ControlNamed<TEdit>("Path");
  EXPECT_EQ(name.FocusControl(), &path);
  // The label's caption serves the field twice: as the mnemonic that leads to it and, below, as
  // the name that assistive tools read for it.
  EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(name.Widget())), path.Widget());
  EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(path.Widget())), "File name");
}

TEST(ControlNamedTest, FailsForMissingNameOrOtherKind) {
  TTestForm form;
  LoadDesign(form, kDesign, form.Handlers());
  // Two different failures: no control is called Nothing, while Path exists but is a TEdit, so
  // asking for it as a button must throw as well.
  EXPECT_THROW(form.ControlNamed<TButton>("Nothing"), std::runtime_error);
  EXPECT_THROW(form.ControlNamed<TButton>("Path"), std::runtime_error);
}

struct BadDesignCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  std::string name;
  std::string design;
  // Each part must occur somewhere in the error text; their order and the words between them are
  // left free.
  std::vector<std::string> message_parts;
};

// The smallest good form. It ends in a line break, so a case can append either another property of
// Main or a new group, and the appended text is the only thing wrong. It must stay above the
// table, which reads it during its own initialisation.
const std::string kForm = "[Main]\nClass=TTestForm\n";

// Most cases expect the object, the property and the offending value in the message, so that a
// reader can find the line in the design. Some pairs differ finely: Nowhere is never defined,
// while Group in ParentDefinedLater exists but comes too late. 99999999999 consists of digits
// alone, yet is more than a 32-bit integer can hold. "Left = 2" repeats "Left=1" despite the
// spaces around the equals sign.
const BadDesignCase kBadDesigns[] = {
    {"NotAKeyFile", "this is no design\n", {"no valid key file"}},
    {"Empty", "", {"no form"}},
    {"FormOfAnotherClass", "[Main]\nClass=TOtherForm\n", {"Main", "TOtherForm", "TTestForm"}},
    {"FormWithParent", kForm + "Parent=Desktop\n", {"Main", "Parent"}},
    {"MissingClass", kForm + "[Go]\nParent=Main\n", {"Go", "Class"}},
    {"MissingParent", kForm + "[Go]\nClass=TButton\n", {"Go", "no Parent"}},
    {"UnknownKind",
     kForm + "[Memo1]\nClass=TMemo\nParent=Main\n",
     {"Memo1", "TMemo", "unknown control kind"}},
    {"UnknownParent", kForm + "[Go]\nClass=TButton\nParent=Nowhere\n", {"Go", "Nowhere"}},
    {"ParentHoldsNoControls",
     kForm + "[Go]\nClass=TButton\nParent=Main\n[Inner]\nClass=TButton\nParent=Go\n",
     {"Inner", "Parent", "Go"}},
    {"ParentDefinedLater",
     kForm + "[Choice]\nClass=TRadioButton\nParent=Group\n[Group]\nClass=TRadioGroup\n"
             "Parent=Main\n",
     {"Choice", "Group", "later"}},
    {"UnknownFormProperty",
     kForm + "Colour=clLime\n",
     {"Main", "Colour", "clLime", "unknown property"}},
    {"UnknownControlProperty",
     kForm + "[Go]\nClass=TButton\nParent=Main\nColour=clLime\n",
     {"Go", "Colour", "clLime", "unknown property"}},
    {"BadInteger",
     kForm + "[Go]\nClass=TButton\nParent=Main\nLeft=eight\n",
     {"Go", "Left", "eight", "bad value", "integer"}},
    {"IntegerWithTrailingText",
     kForm + "[Go]\nClass=TButton\nParent=Main\nTop=8px\n",
     {"Go", "Top", "8px", "integer"}},
    {"IntegerOutOfRange",
     kForm + "[Go]\nClass=TButton\nParent=Main\nTop=99999999999\n",
     {"Go", "Top", "99999999999", "integer"}},
    {"NegativeWidth",
     kForm + "[Go]\nClass=TButton\nParent=Main\nWidth=-3\n",
     {"Go", "Width", "-3", "bad value"}},
    {"BadBoolean",
     kForm + "[Go]\nClass=TButton\nParent=Main\nVisible=yes\n",
     {"Go", "Visible", "yes", "True or False"}},
    {"BadColourName",
     kForm + "[Go]\nClass=TButton\nParent=Main\nColor=clMauve\n",
     {"Go", "Color", "clMauve", "colour"}},
    {"BadColourDigits",
     kForm + "[Go]\nClass=TButton\nParent=Main\nColor=#00GG00\n",
     {"Go", "Color", "#00GG00", "colour"}},
    {"UnknownHandler",
     kForm + "[Go]\nClass=TButton\nParent=Main\nOnClick=Launch\n",
     {"Go", "OnClick", "Launch", "no such handler"}},
    {"EventTheKindLacks",
     kForm + "[Name]\nClass=TLabel\nParent=Main\nOnClick=Clicked\n",
     {"Name", "OnClick", "Clicked", "unknown event"}},
    {"FormEventUnknown", kForm + "OnDestroy=Created\n", {"Main", "OnDestroy", "unknown event"}},
    {"LabelHasNoTabOrder",
     kForm + "[Name]\nClass=TLabel\nParent=Main\nTabOrder=2\n",
     {"Name", "TabOrder", "unknown property"}},
    {"FocusControlMissing",
     kForm + "[Name]\nClass=TLabel\nParent=Main\nFocusControl=Edit9\n",
     {"Name", "FocusControl", "Edit9", "no control"}},
    {"FocusControlOnAButton",
     kForm + "[Go]\nClass=TButton\nParent=Main\nFocusControl=Go\n",
     {"Go", "FocusControl", "unknown property"}},
    {"UnsupportedChildSizing",
     kForm + "[Group]\nClass=TRadioGroup\nParent=Main\nChildSizing.ControlsPerLine=2\n",
     {"Group", "ChildSizing.ControlsPerLine", "\"2\"", "supported"}},
    {"DuplicateObject",
     kForm + "[Go]\nClass=TButton\nParent=Main\n[Go]\nClass=TEdit\nParent=Main\n",
     {"Go", "twice"}},
    {"ControlNamedLikeTheForm", kForm + "[Main]\nClass=TButton\nParent=Main\n", {"Main", "twice"}},
    {"DuplicateProperty",
     kForm + "[Go]\nClass=TButton\nParent=Main\nLeft=1\nLeft = 2\n",
     {"Go", "Left", "twice"}},
};

// GoogleTest finds this through the argument's namespace and uses it to show a parameter; only the
// short name is printed instead of the whole design.
void PrintTo(const BadDesignCase& c, std::ostream* out) { *out << c.name; }

class BadDesignTest : public ::testing::TestWithParam<BadDesignCase> {};

TEST_P(BadDesignTest, FailsWithAClearMessage) {
  TTestForm form;
  try {
    LoadDesign(form, GetParam().design, form.Handlers());
    // Reached only when LoadDesign returns normally. An exception of a type outside
    // std::runtime_error is not caught below, and the framework reports it as a failure.
    FAIL() << "design was accepted";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    // Uses expectations that do not stop the test, so one run lists every part the message lacks.
    for (const std::string& part : GetParam().message_parts) {
      EXPECT_NE(message.find(part), std::string::npos)
          << "message \"" << message << "\" lacks \"" << part << "\"";
    }
  }
}

// Names each test after its case rather than its index, so a filter can pick one and inserting a
// case does not rename the others.
INSTANTIATE_TEST_SUITE_P(Designs, BadDesignTest, ::testing::ValuesIn(kBadDesigns),
                         [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace splitta::components
