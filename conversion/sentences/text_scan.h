// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "conversion/sentences/unicode_chars.h"

// Small byte and character tests that the parts of the segmenter share.
namespace splitta::conversion::sentences {

// One test of a bit for the four bytes: compared one by one, they may become four jumps.
inline bool IsWhiteSpace(char byte) {
  constexpr std::uint64_t kWhiteSpace = std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                        std::uint64_t{1} << '\n' | std::uint64_t{1} << '\r';
  const auto value = static_cast<unsigned char>(byte);
  return (kWhiteSpace >> (value & 63) & static_cast<std::uint64_t>(value < 64)) != 0;
}
inline bool IsSpaceOrTab(char byte) { return byte == ' ' || byte == '\t'; }
inline bool IsAsciiLetter(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}
inline bool IsAsciiDigit(char byte) { return byte >= '0' && byte <= '9'; }

inline bool IsTerminator(TCharRole role) {
  return role == TCharRole::kStop || role == TCharRole::kTerminal ||
         role == TCharRole::kWideTerminal || role == TCharRole::kEllipsis;
}

// The spaces and tabs from `at`, as far as `limit`.
inline const char* SkipBlanks(const char* at, const char* limit) {
  while (at != limit && IsSpaceOrTab(*at)) ++at;
  return at;
}

// A run of white space with one line break at most: spaces and tabs, then perhaps a line
// break (LF, CR LF or CR), then spaces and tabs again, as far as `limit`.
struct TSimpleGap {
  const char* end;
  int line_breaks;
};
inline TSimpleGap SimpleGapAt(const char* at, const char* limit) {
  TSimpleGap gap{SkipBlanks(at, limit), 0};
  if (gap.end != limit && (*gap.end == '\n' || *gap.end == '\r')) {
    gap.line_breaks = 1;
    if (*gap.end++ == '\r' && gap.end != limit && *gap.end == '\n') ++gap.end;
    gap.end = SkipBlanks(gap.end, limit);
  }
  return gap;
}

// The case of the letter at `at` when a word starts there that is neither a bullet nor a list
// marker: kLower or kUpper for an ASCII letter not followed by "." or ")" (as "a." and "b)"
// are), or for a letter outside ASCII with a case; kOther for anything else, and where the
// character or the byte after it is cut by `limit`.
inline TCharRole WordStartAt(const char* at, const char* limit) {
  if (limit - at < 2) return TCharRole::kOther;
  const char byte = *at;
  if (IsAsciiLetter(byte)) {
    if (at[1] == '.' || at[1] == ')') return TCharRole::kOther;
    return byte >= 'a' ? TCharRole::kLower : TCharRole::kUpper;
  }
  if (static_cast<unsigned char>(byte) < 0x80) return TCharRole::kOther;
  const TChar c = CharOutsideAsciiAt(at, limit, true);
  if (c.length == 0) return TCharRole::kOther;
  const TCharRole role = RoleOutsideAscii(c.code_point);
  return role == TCharRole::kLower || role == TCharRole::kUpper ? role : TCharRole::kOther;
}

inline bool StartsWord(const char* at, const char* limit) {
  return WordStartAt(at, limit) != TCharRole::kOther;
}

// Skips the characters of the roles `a` and `b` from `at`.
inline const char* Skip(const char* at, const char* limit, TCharRole a, TCharRole b) {
  while (at != limit) {
    const TChar c = CharAt(at, limit, false);
    const TCharRole role = RoleOf(c.code_point);
    if (role != a && role != b) break;
    at += c.length;
  }
  return at;
}

}  // namespace splitta::conversion::sentences
