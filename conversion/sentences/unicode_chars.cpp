// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/unicode_chars.h"

#include <unicode/uchar.h>

#include <array>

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
constexpr std::array<TCharRole, 128> kAsciiRoles = MakeAsciiRoles();

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsWide(char32_t code_point) {
  const auto width =
      u_getIntPropertyValue(static_cast<UChar32>(code_point), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH || width == U_EA_HALFWIDTH;
}

// The bullets that open list items. Not a character property: a choice of ours.
bool IsBullet(char32_t code_point) {
  switch (code_point) {
    case U'\u2022':  // •
    case U'\u2023':  // ‣
    case U'\u2043':  // ⁃
    case U'\u25E6':  // ◦
    case U'\u2219':  // ∙
    case U'\u25AA':  // ▪
    case U'\u25CF':  // ●
      return true;
    default:
      return false;
  }
}

}  // namespace

TChar CharAt(const char* at, const char* end, bool more_may_follow) {
  const auto lead = static_cast<unsigned char>(*at);
  if (lead < 0x80) return {lead, 1};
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

TCharRole RoleOf(char32_t code_point) {
  if (code_point < 0x80) return kAsciiRoles[code_point];
  if (code_point == kNoCodePoint) return TCharRole::kOther;
  if (code_point == U'\u2026') return TCharRole::kEllipsis;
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

bool IsLetter(char32_t code_point) {
  return code_point != kNoCodePoint && u_isalpha(static_cast<UChar32>(code_point)) != 0;
}

}  // namespace splitta::conversion::sentences
