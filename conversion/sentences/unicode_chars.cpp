// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/unicode_chars.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace splitta::conversion::sentences {
namespace {

constexpr std::array<TCharRole, 128> MakeAsciiRoles() {
  std::array<TCharRole, 128> roles{};
  for (char c = 'a'; c <= 'z'; ++c) roles[static_cast<unsigned char>(c)] = TCharRole::kLower;
  for (char c = 'A'; c <= 'Z'; ++c) roles[static_cast<unsigned char>(c)] = TCharRole::kUpper;
  for (char c = '0'; c <= '9'; ++c) roles[static_cast<unsigned char>(c)] = TCharRole::kDigit;
  roles[' '] = roles['\t'] = TCharRole::kSpace;
  roles['\r'] = roles['\n'] = TCharRole::kLineBreak;
  roles['.'] = TCharRole::kStop;
  roles['?'] = roles['!'] = TCharRole::kTerminal;
  roles[')'] = roles[']'] = roles['}'] = TCharRole::kClose;
  roles['('] = roles['['] = roles['{'] = TCharRole::kOpen;
  roles['"'] = roles['\''] = TCharRole::kQuote;
  return roles;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsWide(char32_t code_point) {
  const auto width =
      u_getIntPropertyValue(static_cast<UChar32>(code_point), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH || width == U_EA_HALFWIDTH;
}

// The bullets that open list items. Not a character property: a choice of ours.
constexpr char32_t kBullets[] = {
    U'\u2022',  // •
    U'\u2023',  // ‣
    U'\u2043',  // ⁃
    U'\u2219',  // ∙
    U'\u25AA',  // ▪
    U'\u25CF',  // ●
    U'\u25E6',  // ◦
};
constexpr char32_t kEllipsis = U'\u2026';

bool IsBullet(char32_t code_point) {
  return std::find(std::begin(kBullets), std::end(kBullets), code_point) != std::end(kBullets);
}

}  // namespace

const std::array<TCharRole, 128> kAsciiRoles = MakeAsciiRoles();

TChar CharOutsideAsciiAt(const char* at, const char* end, bool more_may_follow) {
  const auto lead = static_cast<unsigned char>(*at);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return {kNoCodePoint, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i == end) return {kNoCodePoint, more_may_follow ? 0u : 1u};
    const auto byte = static_cast<unsigned char>(at[i]);
    if (!IsContinuation(byte)) return {kNoCodePoint, 1};
    value = value << 6 | (byte & 0x3Fu);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {kNoCodePoint, 1};
  }
  return {value, length};
}

namespace {

TCharRole RoleFromProperties(char32_t code_point) {
  if (code_point == kNoCodePoint) return TCharRole::kOther;
  if (code_point == kEllipsis) return TCharRole::kEllipsis;
  if (IsBullet(code_point)) return TCharRole::kBullet;
  const auto c = static_cast<UChar32>(code_point);
  switch (u_getIntPropertyValue(c, UCHAR_SENTENCE_BREAK)) {
    case U_SB_STERM:
      return IsWide(code_point) ? TCharRole::kWideTerminal : TCharRole::kTerminal;
    case U_SB_ATERM:
      return IsWide(code_point) ? TCharRole::kWideTerminal : TCharRole::kStop;
    case U_SB_CLOSE:
      switch (u_charType(c)) {
        case U_START_PUNCTUATION:
          return TCharRole::kOpen;
        case U_INITIAL_PUNCTUATION:
          return TCharRole::kQuote;
        default:
          return TCharRole::kClose;
      }
    case U_SB_UPPER:
      return TCharRole::kUpper;
    case U_SB_LOWER:
      return TCharRole::kLower;
    case U_SB_NUMERIC:
      return TCharRole::kDigit;
    default:
      return TCharRole::kOther;
  }
}

// What is kept of a character outside ASCII: its role, whether it is a letter, and a mark that
// it is known.
constexpr std::uint8_t kKnown = 0x80;
constexpr std::uint8_t kLetter = 0x40;
constexpr std::uint8_t kRoleBits = 0x3F;
constexpr char32_t kCodePointEnd = 0x110000;
static_assert(static_cast<std::uint8_t>(TCharRole::kBullet) <= kRoleBits);

std::uint8_t TraitsOf(char32_t code_point) {
  // Each character is looked up in ICU once, when it is first met, and kept in a byte of its
  // own: only the pages of the scripts and symbols a text uses are ever touched. Threads that
  // meet a character at once store the same value.
  static std::array<std::atomic<std::uint8_t>, kCodePointEnd - 0x80> met{};
  std::atomic<std::uint8_t>& slot = met[code_point - 0x80];
  std::uint8_t traits = slot.load(std::memory_order_relaxed);
  if (traits == 0) {
    const bool letter = u_isalpha(static_cast<UChar32>(code_point)) != 0;
    traits = static_cast<std::uint8_t>(kKnown | (letter ? kLetter : 0) |
                                       static_cast<std::uint8_t>(RoleFromProperties(code_point)));
    slot.store(traits, std::memory_order_relaxed);
  }
  return traits;
}

}  // namespace

TCharRole RoleOutsideAscii(char32_t code_point) {
  if (code_point >= kCodePointEnd) return TCharRole::kOther;
  return static_cast<TCharRole>(TraitsOf(code_point) & kRoleBits);
}

bool IsLetterOutsideAscii(char32_t code_point) {
  return code_point < kCodePointEnd && (TraitsOf(code_point) & kLetter) != 0;
}

const TDecidingChars& TDecidingChars::Get() {
  static const TDecidingChars chars;
  return chars;
}

namespace {

// Whether characters of the general category `type` may end a sentence. Terminators are
// punctuation; symbols, controls and format characters are asked too, to be safe. Letters,
// marks, numbers, spaces, unassigned and private code points are none. Asking only these
// categories for their class is far quicker than making the set of each class from all of
// Unicode.
bool MayBeTerminator(UCharCategory type) {
  switch (type) {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
      return true;
    default:
      return false;
  }
}

// Collects the terminators (sentence-break classes STerm and ATerm) of a range of one general
// category into the vector that `found` points to.
UBool U_CALLCONV CollectTerminators(const void* found, UChar32 start, UChar32 limit,
                                    UCharCategory type) {
  if (!MayBeTerminator(type)) return true;
  auto& terminators = *static_cast<std::vector<char32_t>*>(const_cast<void*>(found));
  for (UChar32 c = std::max(start, 0x80); c < limit; ++c) {
    const auto kind = u_getIntPropertyValue(c, UCHAR_SENTENCE_BREAK);
    if (kind == U_SB_STERM || kind == U_SB_ATERM) terminators.push_back(static_cast<char32_t>(c));
  }
  return true;
}

}  // namespace

TDecidingChars::TDecidingChars() {
  std::vector<char32_t> terminators;
  u_enumCharTypes(CollectTerminators, &terminators);
  if (terminators.empty()) throw std::runtime_error("ICU knows no sentence terminators");
  for (const char32_t terminator : terminators) Mark(terminator);
  Mark(kEllipsis);
  for (const char32_t bullet : kBullets) Mark(bullet);
}

void TDecidingChars::Mark(char32_t code_point) {
  const auto continuation = [&](unsigned shift) { return (code_point >> shift) & 0x3Fu; };
  const auto lead = static_cast<unsigned char>(code_point < 0x800     ? 0xC0 | code_point >> 6
                                               : code_point < 0x10000 ? 0xE0 | code_point >> 12
                                                                      : 0xF0 | code_point >> 18);
  lowest_lead_ = std::min(lowest_lead_, lead);
  if (code_point < 0x800) {
    two_bytes_[(code_point >> 6) & 0x1F] |= std::uint64_t{1} << continuation(0);
  } else if (code_point < 0x10000) {
    three_bytes_[((code_point >> 12) & 0x0F) * 64 + continuation(6)] |= std::uint64_t{1}
                                                                        << continuation(0);
  } else {
    four_bytes_[(code_point >> 18) & 0x07] |= std::uint64_t{1} << continuation(12);
  }
}

}  // namespace splitta::conversion::sentences
