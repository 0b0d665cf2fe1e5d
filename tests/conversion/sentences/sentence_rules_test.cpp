// SPDX-License-Identifier: GPL-3.0-or-later
// The table of sentence rules: what each kind of text before and after decides, and that
// the table answers every pair.
#include "conversion/sentences/sentence_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_cases.h"

namespace splitta::conversion::sentences {
namespace {

// Runs Decide on chosen pairs of a kind of text before and a kind after a possible sentence end,
// one test for each row of kRuleCases, and compares the decision with the one in the row. A
// separate test reads the table through SentenceRules() and checks its last line and its examples.
// The tests share no state, so rows can be added in any order.
struct TRuleCase {
  std::string name;
  TBefore before;
  TAfter after;
  TDecision want;
};

class SentenceDecisions : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(SentenceDecisions, Decide) {
  EXPECT_EQ(Decide(GetParam().before, GetParam().after), GetParam().want);
}

using B = TBefore;
using A = TAfter;
constexpr TDecision kBreak = TDecision::kBreak;
constexpr TDecision kContinue = TDecision::kContinue;

// Several rows pin down contrasts that a change to the rules could blur. Glued text breaks after
// kWide but continues after kStop and kMark. Before kFunctionWord, kAbbreviation and kInitial
// break while kTitle continues; before kCapital those two continue where kStop breaks. kNumbering
// breaks before kCapital but not before kDigit.
const TRuleCase kRuleCases[] = {
    {"title_at_paragraph_end", B::kTitle, A::kParagraphEnd, kBreak},
    {"no_terminator_at_paragraph_end", B::kNone, A::kParagraphEnd, kBreak},
    {"wide_glued", B::kWide, A::kGlued, kBreak},
    {"wide_before_lowercase", B::kWide, A::kLowercase, kBreak},
    {"stop_glued", B::kStop, A::kGlued, kContinue},
    {"mark_glued", B::kMark, A::kGlued, kContinue},
    {"gap_before_bullet", B::kNone, A::kBullet, kBreak},
    {"gap_before_next_list_marker", B::kNone, A::kListMarker, kBreak},
    {"title_before_bullet", B::kTitle, A::kBullet, kBreak},
    {"gap_before_capital", B::kNone, A::kCapital, kContinue},
    {"gap_before_ellipsis", B::kNone, A::kEllipsisThenCapital, kContinue},
    {"ellipsis_before_capital", B::kEllipsis, A::kFunctionWord, kContinue},
    {"list_marker_before_capital", B::kListMarker, A::kFunctionWord, kContinue},
    {"stop_before_lowercase", B::kStop, A::kLowercase, kContinue},
    {"mark_before_lowercase", B::kMark, A::kLowercase, kContinue},
    {"stop_before_ellipsis_at_end", B::kStop, A::kEllipsisOther, kContinue},
    {"stop_before_ellipsis_and_capital", B::kStop, A::kEllipsisThenCapital, kBreak},
    {"title_before_function_word", B::kTitle, A::kFunctionWord, kContinue},
    {"numbering_before_digit", B::kNumbering, A::kDigit, kContinue},
    {"numbering_before_capital", B::kNumbering, A::kCapital, kBreak},
    {"abbreviation_before_function_word", B::kAbbreviation, A::kFunctionWord, kBreak},
    {"abbreviation_before_capital", B::kAbbreviation, A::kCapital, kContinue},
    {"abbreviation_before_digit", B::kAbbreviation, A::kDigit, kContinue},
    {"initial_before_function_word", B::kInitial, A::kFunctionWord, kBreak},
    {"initial_before_capital", B::kInitial, A::kCapital, kContinue},
    {"stop_before_capital", B::kStop, A::kCapital, kBreak},
    {"stop_before_digit", B::kStop, A::kDigit, kBreak},
    {"mark_before_other", B::kMark, A::kOther, kBreak},
};
INSTANTIATE_TEST_SUITE_P(Table, SentenceDecisions, ::testing::ValuesIn(kRuleCases),
                         testing::CaseName<TRuleCase>);

// The last line has all 32 bits set in both masks, so no pair can fall outside it. A narrower line
// appended after it fails here, even if the catch-all is still in the table. back() needs a table
// with at least one line.
TEST(SentenceRuleTable, EndsWithALineThatTakesEveryPair) {
  const TSentenceRule& last = SentenceRules().back();
  EXPECT_EQ(last.before, ~std::uint32_t{0});
  EXPECT_EQ(last.after, ~std::uint32_t{0});
  for (const TSentenceRule& rule : SentenceRules()) EXPECT_FALSE(rule.example.empty());
}

}  // namespace
}  // namespace splitta::conversion::sentences
