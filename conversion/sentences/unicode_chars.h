// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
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

TChar CharOutsideAsciiAt(const char* at, const char* end, bool more_may_follow);

// The character at `at`. A sequence cut by `end` gives length 0 when `more_may_follow`, else
// its first byte as a character of its own.
inline TChar CharAt(const char* at, const char* end, bool more_may_follow) {
  const auto lead = static_cast<unsigned char>(*at);
  return lead < 0x80 ? TChar{lead, 1} : CharOutsideAsciiAt(at, end, more_may_follow);
}

extern const std::array<TCharRole, 128> kAsciiRoles;
TCharRole RoleOutsideAscii(char32_t code_point);

// The role of a character: ASCII from a table of ours, the rest from the Unicode character
// properties (sentence-break class, general category, East Asian width).
inline TCharRole RoleOf(char32_t code_point) {
  return code_point < 0x80 ? kAsciiRoles[code_point] : RoleOutsideAscii(code_point);
}

// The characters outside ASCII that the rules stop at while they copy text (terminators, "…"
// and bullets), by their UTF-8 bytes, so that other text is skipped without decoding it.
class TDecidingChars {
 public:
  // Made once from the Unicode character properties.
  static const TDecidingChars& Get();

  // The lowest byte that starts a character that may decide: every byte below it, but for
  // the ASCII ones, is text that decides nothing.
  unsigned char LowestLead() const { return lowest_lead_; }

  // How many bytes from `at`, a byte outside ASCII, are text that decides nothing: 0 where a
  // character that may decide starts, or where the text ends inside a sequence.
  std::size_t PlainLength(const char* at, const char* end) const {
    const unsigned lead = static_cast<unsigned char>(at[0]);
    const auto rest = static_cast<std::size_t>(end - at);
    if (lead < 0xC0 || lead >= 0xF8) return 1;  // a byte that starts no character
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (rest < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(at[k]) & 0xC0) != 0x80) return 1;
    }
    const unsigned second = static_cast<unsigned char>(at[1]) & 0x3F;
    std::uint64_t bits = 0;
    unsigned bit = second;
    if (length == 2) {
      bits = two_bytes_[lead - 0xC0u];
    } else if (length == 3) {
      bits = three_bytes_[(lead - 0xE0u) * 64 + second];
      bit = static_cast<unsigned char>(at[2]) & 0x3F;
    } else {
      bits = four_bytes_[lead - 0xF0u];
    }
    return (bits >> bit & 1) != 0 ? 0 : length;
  }

 private:
  TDecidingChars();
  void Mark(char32_t code_point);

  std::array<std::uint64_t, 32> two_bytes_{};         // by lead byte: one bit per second byte
  std::array<std::uint64_t, 16 * 64> three_bytes_{};  // by lead and second: bit per third
  std::array<std::uint64_t, 8> four_bytes_{};         // by lead: whether the second's block has one
  unsigned char lowest_lead_ = 0xFF;
};

bool IsLetterOutsideAscii(char32_t code_point);

// Whether the character is a letter, in any script.
inline bool IsLetter(char32_t code_point) {
  if (code_point < 0x80) return ((code_point | 0x20) - 'a') < 26;
  return IsLetterOutsideAscii(code_point);
}

}  // namespace splitta::conversion::sentences
