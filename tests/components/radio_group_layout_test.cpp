// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/radio_group_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace splitta::components {

// Kept in the same namespace as the other layout names, outside the unnamed one, so that
// argument-dependent lookup finds it and failures list the rectangles as numbers.
void PrintTo(const TChildBounds& bounds, std::ostream* out) {
  *out << "{" << bounds.Left << ", " << bounds.Top << ", " << bounds.Width << ", " << bounds.Height
       << "}";
}

namespace {

// The first number is the gap at the left and right, the second the gap at top and bottom: an
// inner width of 188 leaves 188 - 2 * 6 = 176. The flag lets rows grow to fill the height;
// WithoutAutoFillRowsKeepHeights turns it off.
constexpr TRadioGroupLayout kStored{6, 6, true};

struct LayoutCase {
  std::string name;
  int inner_width;
  int inner_height;
  // One natural height per child, from top to bottom; its length also sets how many rectangles are
  // expected.
  std::vector<int> preferred;
  TRadioGroupLayout layout;
  std::vector<TChildBounds> want;
};

// Each Top is the Top above plus that row's height. For the design area 82 - 12 = 70 is available:
// heights of 22 leave 4 over, shared 2, 2, 0, and heights of 21 leave 7, shared 3, 3, 1, so both
// end at 24, 24, 22. NoRoomAtAll has 8 - 12 below zero, and its sizes stop at 0 instead of turning
// negative.
const LayoutCase kCases[] = {
    // The design's group: rows 24, 24 and 22 high for either natural height of the buttons.
    {"DesignAreaPreferred22",
     188,
     82,
     {22, 22, 22},
     kStored,
     {{6, 6, 176, 24}, {6, 30, 176, 24}, {6, 54, 176, 22}}},
    {"DesignAreaPreferred21",
     188,
     82,
     {21, 21, 21},
     kStored,
     {{6, 6, 176, 24}, {6, 30, 176, 24}, {6, 54, 176, 22}}},
    {"ExactFitKeepsHeights",
     100,
     72,
     {20, 20, 20},
     kStored,
     {{6, 6, 88, 20}, {6, 26, 88, 20}, {6, 46, 88, 20}}},
    {"LargerAreaSharesSurplusFrontLoaded",
     300,
     82 + 30,
     {22, 22, 22},
     kStored,
     // Surplus 34: 12, 12, 10.
     {{6, 6, 288, 34}, {6, 40, 288, 34}, {6, 74, 288, 32}}},
    {"SurplusForUnequalRows",
     50,
     68,
     {10, 20, 20},
     kStored,
     // Surplus 6: 2 each.
     {{6, 6, 38, 12}, {6, 18, 38, 22}, {6, 40, 38, 22}}},
    {"SmallerAreaShrinksInProportion",
     188,
     12 + 33,
     {22, 22, 22},
     kStored,
     // 33 of 66: 11 each.
     {{6, 6, 176, 11}, {6, 17, 176, 11}, {6, 28, 176, 11}}},
    {"ShrinkRoundingGoesToFirstRows",
     40,
     12 + 10,
     {10, 10, 10},
     kStored,
     // 10 of 30: 3.33 each -> 4, 3, 3.
     {{6, 6, 28, 4}, {6, 10, 28, 3}, {6, 13, 28, 3}}},
    {"ShrinkKeepsProportions", 40, 12 + 30, {20, 40}, kStored, {{6, 6, 28, 10}, {6, 16, 28, 20}}},
    {"NoRoomAtAll", 8, 8, {22, 22}, kStored, {{6, 6, 0, 0}, {6, 6, 0, 0}}},
    {"WithoutAutoFillRowsKeepHeights",
     188,
     82,
     {22, 22, 22},
     {6, 6, false},
     {{6, 6, 176, 22}, {6, 28, 176, 22}, {6, 50, 176, 22}}},
    {"OtherSpacing", 100, 100, {30}, {10, 4, true}, {{10, 4, 80, 92}}},
    {"NoChildren", 188, 82, {}, kStored, {}},
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class RadioGroupLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Compares whole vectors, so a missing or extra rectangle fails as well as a misplaced one.
TEST_P(RadioGroupLayoutTest, PlacesChildrenInOneColumn) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayOutRadioGroup(c.inner_width, c.inner_height, c.preferred, c.layout), c.want);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RadioGroupLayoutTest, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace splitta::components
