// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace splitta::conversion::sentences {

// What ends the text before a possible sentence end.
enum class TBefore : std::uint8_t {
  kNone,          // no terminator: a space or line break between two words
  kStop,          // "." after an ordinary word or number, or a run of four or more dots
  kMark,          // "?", "!", their runs, and the spaced terminators of other scripts
  kWide,          // 。！？: scripts written without spaces
  kEllipsis,      // "..", "...", ". . .", "…"
  kListMarker,    // the "." of "1." or "a." that opens a sentence
  kTitle,         // a title written before a name: "Mr.", "Dr.", "Mt."
  kNumbering,     // an abbreviation written before a number: "p.", "No.", "Fig."
  kAbbreviation,  // any other abbreviation or acronym: "etc.", "co.", "e.g.", "U.S."
  kInitial,       // one letter: "E." of "Jonas E. Smith", and "I." (the last kind)
};

// What comes after it, past closing quotes and brackets and the space.
enum class TAfter : std::uint8_t {
  kParagraphEnd,         // a blank line, or the end of the text
  kGlued,                // no space: "3.14", "www.gnu.org", "Jr.'s"
  kBullet,               // "•", or "- " at the start of a line
  kListMarker,           // "2." after "1.", or "1." at the start of a line
  kEllipsisThenCapital,  // ". . . The"
  kEllipsisOther,        // ". . . the", or an ellipsis at the end
  kLowercase,            // a word in lower case
  kFunctionWord,         // a capitalised word that mostly opens sentences: "The", "It"
  kCapital,              // any other capitalised word: "Smith", "Government"
  kDigit,                // a number
  kOther,                // anything else: a symbol, a word of a script without case
};

enum class TDecision : std::uint8_t { kContinue, kBreak };

// One line of the rules: what precedes, what follows, and the decision. The first line that
// matches decides.
struct TSentenceRule {
  std::uint32_t before;  // a set of TBefore
  std::uint32_t after;   // a set of TAfter
  TDecision decision;
  std::string_view example;  // where it is seen, for the reader
};

// The rules, in order.
std::span<const TSentenceRule> SentenceRules();

inline constexpr unsigned kBeforeKinds = static_cast<unsigned>(TBefore::kInitial) + 1;
inline constexpr unsigned kAfterKinds = static_cast<unsigned>(TAfter::kOther) + 1;

// The rules read once for every pair and kind, so that each answer below is one look-up.
struct TDecisionTables {
  std::array<std::array<TDecision, kAfterKinds>, kBeforeKinds> decisions;
  std::array<bool, kAfterKinds> word_kind_matters;
  std::array<bool, kBeforeKinds> content_matters;
};
extern const TDecisionTables kDecisionTables;

// What the rules decide for a possible sentence end.
inline TDecision Decide(TBefore before, TAfter after) {
  return kDecisionTables.decisions[static_cast<unsigned>(before)][static_cast<unsigned>(after)];
}

// Whether the kind of the word before a single full stop (kStop, kListMarker, kTitle,
// kNumbering, kAbbreviation, kInitial) can change the decision when `after` follows it: if
// not, the word need not be looked at.
inline bool WordKindMatters(TAfter after) {
  return kDecisionTables.word_kind_matters[static_cast<unsigned>(after)];
}

// Whether what the text after `before` says (an ellipsis, letter case, a function word, a
// number) can change the decision, once it is neither a paragraph end, glued, a bullet nor a
// list marker: if not, the text need not be looked at. With kStop, for every kind of word
// before a single full stop.
inline bool ContentMatters(TBefore before) {
  return kDecisionTables.content_matters[static_cast<unsigned>(before)];
}

}  // namespace splitta::conversion::sentences
