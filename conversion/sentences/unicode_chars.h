// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace splitta::conversion::sentences {

// What a character does for the sentence rules.
enum class TCharRole : std::uint8_t {
  kOther,
  kSpace,         // space or tab: kept inside a line
  kLineBreak,     // CR or LF
  kStop,          // "." and the other full stops (UAX #29 ATerm)
  kTerminal,      // "?", "!" and the sentence terminators of other scripts (STerm)
  kWideTerminal,  // a terminator of a script written without spaces: 。！？
  kEllipsis,      // "…", three dots in one character
  kClose,         // closing punctuation that stays with the sentence before it: ) ] ” ’ »
  kOpen,          // opening punctuation: ( [ {
  kQuote,         // a quote that opens or closes: " ' “ ‘
  kUpper,
  kLower,
  kDigit,
  kBullet,  // • ‣ ⁃ ◦ ∙ ▪: a list item starts with it
};

// One character of UTF-8 text, divided leniently: a byte that starts no complete, valid
// sequence is a character of its own, with kNoCodePoint as its value.
struct TChar {
  char32_t code_point = 0;
  std::size_t length = 0;  // 0 only where the text ends inside a sequence that may go on
};
inline constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

// The character at `at`. A sequence cut by `end` gives length 0 when `more_may_follow`, else
// its first byte as a character of its own.
TChar CharAt(const char* at, const char* end, bool more_may_follow);

// The role of a character: ASCII from a table of ours, the rest from the Unicode character
// properties (sentence-break class, general category, East Asian width).
TCharRole RoleOf(char32_t code_point);

// Whether the character is a letter, in any script.
bool IsLetter(char32_t code_point);

}  // namespace splitta::conversion::sentences
