// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/progress_bar_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace splitta::components {

// Stands outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup,
// which searches the namespace of the type. Without it a failed comparison would not show the
// three values by name.
void PrintTo(const TProgressRange& range, std::ostream* out) {
  *out << "{Min " << range.Min << ", Max " << range.Max << ", Position " << range.Position << "}";
}

namespace {

// A change of one property followed by the range rules, as the bar applies them.
struct Change {
  enum Which { kMin, kMax, kPosition } which;
  int value;
};

// Works on a copy and normalizes after this single change, so a later change starts from the
// corrected range and not from the value that was asked for. That is why the order of changes
// matters in kSequences.
TProgressRange Apply(TProgressRange range, const Change& change) {
  switch (change.which) {
    case Change::kMin:
      range.Min = change.value;
      break;
    case Change::kMax:
      range.Max = change.value;
      break;
    case Change::kPosition:
      range.Position = change.value;
      break;
  }
  return NormalizeProgress(range);
}

// `changes` are applied one after another to `start`; `want` is the range after the last one.
struct SequenceCase {
  std::string name;
  TProgressRange start;
  std::vector<Change> changes;
  TProgressRange want;
};

// When Min and Max conflict, Max wins whichever of them was changed: {10, 20, 15} with Max 5
// becomes {5, 5, 5}, and {0, 20, 15} with Min 30 becomes {20, 20, 20}. Position is then brought
// inside the range. In NegativeRange, Min -10 leaves {-10, 100, 0}, and Max -5 then pulls Position
// down to -5.
const SequenceCase kSequences[] = {
    {"DesignValuesFromDefaults",
     {0, 100, 0},
     {{Change::kMin, 1}, {Change::kMax, 1617}, {Change::kPosition, 1}},
     {1, 1617, 1}},
    // Set-up for fewer than 1000 characters: Min 1 then Max 0 lowers Min to 0.
    {"ShortTextMinOneMaxZero",
     {1, 1617, 300},
     {{Change::kMin, 1}, {Change::kMax, 0}, {Change::kPosition, 1}},
     {0, 0, 0}},
    // After a short run the bar is at 0..0: Min 1 before Max is lowered again at once, so a
    // set-up must raise Max first.
    {"MinBeforeMaxAfterShortRunIsLost",
     {0, 0, 0},
     {{Change::kMin, 1}, {Change::kMax, 5}, {Change::kPosition, 1}},
     {0, 5, 1}},
    {"MaxBeforeMinAfterShortRun",
     {0, 0, 0},
     {{Change::kMax, 5}, {Change::kMin, 1}, {Change::kPosition, 1}},
     {1, 5, 1}},
    {"OneThousandCharactersAfterShortRun",
     {0, 0, 0},
     {{Change::kMax, 1}, {Change::kMin, 1}, {Change::kPosition, 1}},
     {1, 1, 1}},
    {"PositionBeyondMaxEndsAtMax", {1, 5, 1}, {{Change::kPosition, 9}}, {1, 5, 5}},
    {"PositionBelowMinRaisedToMin", {3, 5, 4}, {{Change::kPosition, -7}}, {3, 5, 3}},
    {"LoweringMaxPullsPositionDown", {0, 100, 80}, {{Change::kMax, 50}}, {0, 50, 50}},
    {"MaxBelowMinLowersMinAndPosition", {10, 20, 15}, {{Change::kMax, 5}}, {5, 5, 5}},
    {"RaisingMinAboveMaxLeavesMinAtMax", {0, 20, 15}, {{Change::kMin, 30}}, {20, 20, 20}},
    {"RaisingMinPushesPositionUp", {0, 20, 2}, {{Change::kMin, 8}}, {8, 20, 8}},
    {"NegativeRange", {0, 100, 0}, {{Change::kMin, -10}, {Change::kMax, -5}}, {-10, -5, -5}},
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class ProgressRangeSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ProgressRangeSequence, EndsInTheExpectedRange) {
  TProgressRange range = GetParam().start;
  // Min <= Position <= Max must hold after every step, not just at the end, so a range broken
  // halfway is caught even if a later change would repair it.
  for (const Change& change : GetParam().changes) {
    range = Apply(range, change);
    EXPECT_LE(range.Min, range.Position);
    EXPECT_LE(range.Position, range.Max);
  }
  EXPECT_EQ(range, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Rules, ProgressRangeSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& case_info) { return case_info.param.name; });

// The range goes straight to ProgressFraction without NormalizeProgress, so it may hold a Position
// outside Min and Max.
struct FractionCase {
  std::string name;
  TProgressRange range;
  double want;
};

// Quarter is (2 - 1) / (5 - 1) = 0.25. With Max equal to Min there is no span to divide by, and
// the answer is 0. INT_MAX - INT_MIN is 4294967295, too large for a 32-bit int, so the subtraction
// has to be done in a wider type.
const FractionCase kFractions[] = {
    {"EmptyAtMin", {1, 1617, 1}, 0.0},
    {"FullAtMax", {1, 5, 5}, 1.0},
    {"Quarter", {1, 5, 2}, 0.25},
    {"MaxEqualsMinIsEmpty", {1, 1, 1}, 0.0},
    {"ZeroRangeIsEmpty", {0, 0, 0}, 0.0},
    {"UnnormalizedPositionIsClamped", {0, 10, 20}, 1.0},
    {"WholeIntRangeDoesNotOverflow", {INT_MIN, INT_MAX, INT_MAX}, 1.0},
};

void PrintTo(const FractionCase& c, std::ostream* out) { *out << c.name; }

class ProgressFractionTest : public ::testing::TestWithParam<FractionCase> {};

TEST_P(ProgressFractionTest, IsTheFilledShare) {
  EXPECT_DOUBLE_EQ(ProgressFraction(GetParam().range), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Rules, ProgressFractionTest, ::testing::ValuesIn(kFractions),
                         [](const auto& case_info) { return case_info.param.name; });

// Fractions of a pixel are dropped, not rounded: just under 1/252 of a 252-pixel bar fills none,
// just over it fills one. The 1e-9 margin is far larger than the rounding error of a double, so
// neither check depends on how 1.0 / 252 is rounded. A fraction of 1.5 fills 10 of 10 pixels, not
// 15.
TEST(FilledPixelsTest, CountsWholePixelsOnly) {
  EXPECT_EQ(FilledPixels(0.0, 252), 0);
  EXPECT_EQ(FilledPixels(1.0 / 252 - 1e-9, 252), 0);
  EXPECT_EQ(FilledPixels(1.0 / 252 + 1e-9, 252), 1);
  EXPECT_EQ(FilledPixels(0.5, 252), 126);
  EXPECT_EQ(FilledPixels(1.0, 252), 252);
  EXPECT_EQ(FilledPixels(0.5, 0), 0);
  EXPECT_EQ(FilledPixels(1.5, 10), 10);
}

}  // namespace
}  // namespace splitta::components
