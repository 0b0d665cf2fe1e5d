// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/sentence_rules.h"

namespace splitta::conversion::sentences {
namespace {

template <typename... TKinds>
constexpr std::uint32_t Of(TKinds... kinds) {
  return ((std::uint32_t{1} << static_cast<unsigned>(kinds)) | ...);
}
constexpr std::uint32_t kAny = ~std::uint32_t{0};

using enum TBefore;
using enum TDecision;
// TAfter shares names with TBefore (kListMarker), so its values are spelled out.
using A = TAfter;

// clang-format off
constexpr TSentenceRule kRules[] = {
  // before                                   after                                 decision
  {kAny,                                      Of(A::kParagraphEnd),                 kBreak,
   "a blank line or the end of the text ends every sentence"},
  {Of(kWide),                                 kAny,                                 kBreak,
   "好。我: a wide terminator ends a sentence with or without a space"},
  {kAny,                                      Of(A::kGlued),                        kContinue,
   "3.14, www.gnu.org, Jr.'s, e.g., mean...see: no space, still one word"},
  {kAny,                                      Of(A::kBullet, A::kListMarker),       kBreak,
   "item • 10. next, item 2. next after 1., a line that starts with - or 3."},
  {Of(kNone),                                 kAny,                                 kContinue,
   "words and a space, a wrapped line: the sentence goes on"},
  {Of(kEllipsis, kListMarker),                kAny,                                 kContinue,
   "wait ... What, 1. The first item"},
  {kAny,                                      Of(A::kLowercase, A::kEllipsisOther), kContinue,
   "Yahoo! in, co. at, \"great.\" she said, abandoned. . . . (end)"},
  {Of(kTitle),                                kAny,                                 kContinue,
   "Mr. Smith, Mt. Fuji"},
  {Of(kNumbering),                            Of(A::kDigit),                        kContinue,
   "p. 55, No. 5, Fig. 3"},
  {Of(kAbbreviation, kInitial),               Of(A::kFunctionWord),                 kBreak,
   "and co. They, the U.S. How, you and I. Did"},
  {Of(kAbbreviation, kInitial),               kAny,                                 kContinue,
   "U.S. Government, Jonas E. Smith, e.g. Linux, approx. 5"},
  {kAny,                                      kAny,                                 kBreak,
   "world. My, $100.00. It, Hello!! Long, that.... She, compounds. . . . The"},
};
// clang-format on

constexpr bool Contains(std::uint32_t set, auto kind) {
  return (set >> static_cast<unsigned>(kind) & 1u) != 0;
}

}  // namespace

std::span<const TSentenceRule> SentenceRules() { return kRules; }

TDecision Decide(TBefore before, TAfter after) {
  for (const TSentenceRule& rule : kRules) {
    if (Contains(rule.before, before) && Contains(rule.after, after)) return rule.decision;
  }
  return kBreak;  // not reached: the last rule takes everything
}

}  // namespace splitta::conversion::sentences
