// SPDX-License-Identifier: GPL-3.0-or-later
// Text colours chosen from a control's own background colour.
#include "components/controls/text_colors.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/test_cases.h"

namespace splitta::components {

void PrintTo(const TColor& color, std::ostream* out) {
  *out << "(" << int{color.Red} << ", " << int{color.Green} << ", " << int{color.Blue} << ")";
}

namespace {

struct TextColorCase {
  std::string name;
  TColor background;
  TColor want_enabled;
  TColor want_disabled;
};

const TextColorCase kTextColorCases[] = {
    {"Lime", {0, 255, 0}, {0, 0, 0}, {0, 102, 0}},
    {"White", {255, 255, 255}, {0, 0, 0}, {102, 102, 102}},
    {"Black", {0, 0, 0}, {255, 255, 255}, {153, 153, 153}},
    {"DarkBlue", {0x10, 0x20, 0x30}, {255, 255, 255}, {159, 166, 172}},
    // Black stands out a little more than white from this grey (4.7:1 against 4.5:1).
    {"MiddleGrey", {0x77, 0x77, 0x77}, {0, 0, 0}, {48, 48, 48}},
};

class TextColorsTest : public ::testing::TestWithParam<TextColorCase> {};

TEST_P(TextColorsTest, BlackOrWhiteWhicheverStandsOutMoreAndDisabledTowardsTheBackground) {
  const TextColorCase& c = GetParam();
  const TTextColors got = TextColorsOn(c.background);
  EXPECT_EQ(got.Enabled, c.want_enabled);
  EXPECT_EQ(got.Disabled, c.want_disabled);
  EXPECT_GE(ContrastRatio(got.Enabled, c.background), 4.5);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, TextColorsTest, ::testing::ValuesIn(kTextColorCases),
                         testing::CaseName<TextColorCase>);

TEST(ContrastRatioTest, RunsFromOneForEqualColoursToTwentyOneForBlackOnWhite) {
  const TColor black{0, 0, 0};
  const TColor white{255, 255, 255};
  const TColor lime{0, 255, 0};
  EXPECT_DOUBLE_EQ(ContrastRatio(black, white), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(white, black), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(lime, lime), 1.0);
  EXPECT_NEAR(ContrastRatio(black, lime), 15.3, 0.05);
  // The light text of a dark theme on lime, as it was before the text got colours of its own.
  EXPECT_NEAR(ContrastRatio(TColor{0xE0, 0xE0, 0xE0}, lime), 1.04, 0.01);
}

}  // namespace
}  // namespace splitta::components
