// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/sentence_rules.h"

#include <array>
#include <iterator>

namespace splitta::conversion::sentences {
namespace {

template <typename... TKinds>
constexpr std::uint32_t Of(TKinds... kinds) {
  // Each kind sets the bit of its own number: kEllipsis is 4 and kListMarker is 5, so the two
  // together give 16 + 32 = 48. Kinds must therefore stay below 32. Sets of TBefore and TAfter
  // have the same type, so the compiler does not notice one in the wrong column.
  return ((std::uint32_t{1} << static_cast<unsigned>(kinds)) | ...);
}
// All 32 bits, so a kind added later is matched as well.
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

constexpr bool Contains(std::uint32_t set, unsigned kind) { return (set >> kind & 1u) != 0; }

using TDecisions = std::array<std::array<TDecision, kAfterKinds>, kBeforeKinds>;

// The table read once for every pair, so that a decision is one look-up.
constexpr TDecisions MakeDecisions() {
  TDecisions decisions{};
  for (unsigned before = 0; before < kBeforeKinds; ++before) {
    for (unsigned after = 0; after < kAfterKinds; ++after) {
      // The search stops at the first line that holds both kinds, so narrow lines must stand above
      // wide ones. For kAbbreviation before kFunctionWord the line that breaks is met before the
      // one that continues for anything after an abbreviation; swapped, "co. They" would no longer
      // end a sentence.
      const TSentenceRule* rule = std::begin(kRules);
      while (!(Contains(rule->before, before) && Contains(rule->after, after))) ++rule;
      decisions[before][after] = rule->decision;
    }
  }
  return decisions;
}
// The last line takes every pair, so every pair finds its line.
static_assert(std::end(kRules)[-1].before == kAny && std::end(kRules)[-1].after == kAny);
constexpr TDecisions kDecisions = MakeDecisions();

// The kinds a single full stop can turn out to have once the word before it is known.
constexpr TBefore kWordKinds[] = {kStop, kListMarker, kTitle, kNumbering, kAbbreviation, kInitial};

constexpr std::array<bool, kAfterKinds> MakeWordKindMatters() {
  std::array<bool, kAfterKinds> matters{};
  for (unsigned after = 0; after < kAfterKinds; ++after) {
    for (const TBefore kind : kWordKinds) {
      // One kind that differs from kStop is enough. Before kCapital, kStop breaks but kTitle
      // continues, so the word matters; before kLowercase all six continue, so it does not.
      if (kDecisions[static_cast<unsigned>(kind)][after] !=
          kDecisions[static_cast<unsigned>(kStop)][after]) {
        matters[after] = true;
      }
    }
  }
  return matters;
}
constexpr std::array<bool, kAfterKinds> kWordKindMatters = MakeWordKindMatters();

// The kinds that can only be told apart by reading the text; the four left out are the paragraph
// end, glued text, bullets and list markers.
constexpr TAfter kContentKinds[] = {A::kEllipsisThenCapital,
                                    A::kEllipsisOther,
                                    A::kLowercase,
                                    A::kFunctionWord,
                                    A::kCapital,
                                    A::kDigit,
                                    A::kOther};

constexpr std::array<bool, kBeforeKinds> MakeContentMatters() {
  std::array<bool, kBeforeKinds> matters{};
  for (unsigned before = 0; before < kBeforeKinds; ++before) {
    for (const TAfter kind : kContentKinds) {
      // Comparing with the first kind alone is enough: if all agree with it, they agree with each
      // other. After kMark, kLowercase continues while kCapital breaks, giving true; after kNone
      // all seven continue, giving false.
      if (kDecisions[before][static_cast<unsigned>(kind)] !=
          kDecisions[before][static_cast<unsigned>(kContentKinds[0])]) {
        matters[before] = true;
      }
    }
  }
  // Callers ask with kStop before they know the word, so its answer must be true if it is true for
  // any of these kinds. The other kinds keep their own answers.
  for (const TBefore kind : kWordKinds) {
    matters[static_cast<unsigned>(kStop)] =
        matters[static_cast<unsigned>(kStop)] || matters[static_cast<unsigned>(kind)];
  }
  return matters;
}
constexpr std::array<bool, kBeforeKinds> kContentMatters = MakeContentMatters();

}  // namespace

// Computed at compile time, so Decide can be used even while other globals are being initialised.
const TDecisionTables kDecisionTables{kDecisions, kWordKindMatters, kContentMatters};

// The span points at the static table and stays valid for the whole program.
std::span<const TSentenceRule> SentenceRules() { return kRules; }

}  // namespace splitta::conversion::sentences
