// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace splitta::components {
namespace {

// Checks the step that turns design text into plain data, without creating a form or a widget. One
// test parses a small design and compares the form, the controls and their properties with the
// text, where order matters because controls and properties are applied in sequence. The other
// checks how event names are told from ordinary property names. This helper reduces a list of
// objects to their names, so a single comparison covers both count and order.
std::vector<std::string> Names(const std::vector<TDesignObject>& objects) {
  std::vector<std::string> names;
  for (const TDesignObject& object : objects) names.push_back(object.Name);
  return names;
}

TEST(ParseDesignTest, KeepsDesignOrderParentsAndPropertyOrder) {
  const TDesign design = ParseDesign(R"(# a comment
[Main]
Class=TTestForm
Caption=Hello world

[Group]
Class=TRadioGroup
Parent=Main
Top=3
Left=2

[Choice]
Parent=Group
Class=TRadioButton
Caption=Line\sbreak

[Edit]
Class=TEdit
Parent=Main
)");
  EXPECT_EQ(design.Form.Name, "Main");
  EXPECT_EQ(design.Form.ClassName, "TTestForm");
  EXPECT_TRUE(design.Form.Parent.empty());
  ASSERT_EQ(design.Form.Properties.size(), 1U);
  EXPECT_EQ(design.Form.Properties[0].Name, "Caption");
  EXPECT_EQ(design.Form.Properties[0].Value, "Hello world");

  EXPECT_EQ(Names(design.Controls), (std::vector<std::string>{"Group", "Choice", "Edit"}));
  EXPECT_EQ(design.Controls[0].Parent, "Main");
  // Choice lists Parent before Class, the reverse of Group, so the order of these two keys must
  // not matter.
  EXPECT_EQ(design.Controls[1].Parent, "Group");
  EXPECT_EQ(design.Controls[1].ClassName, "TRadioButton");
  // Class and Parent are no properties; the others stay in the order of the text.
  ASSERT_EQ(design.Controls[0].Properties.size(), 2U);
  EXPECT_EQ(design.Controls[0].Properties[0].Name, "Top");
  EXPECT_EQ(design.Controls[0].Properties[1].Name, "Left");
  // Values are key-file strings: escapes are read.
  ASSERT_EQ(design.Controls[1].Properties.size(), 1U);
  EXPECT_EQ(design.Controls[1].Properties[0].Value, "Line break");
  EXPECT_TRUE(design.Controls[2].Properties.empty());
}

TEST(IsEventNameTest, TellsEventsFromProperties) {
  EXPECT_TRUE(IsEventName("OnClick"));
  EXPECT_TRUE(IsEventName("OnCreate"));
  // The prefix alone is no event, and Once shows that starting with those two letters is not
  // enough.
  EXPECT_FALSE(IsEventName("On"));
  EXPECT_FALSE(IsEventName("Once"));
  EXPECT_FALSE(IsEventName("Caption"));
}

}  // namespace
}  // namespace splitta::components
