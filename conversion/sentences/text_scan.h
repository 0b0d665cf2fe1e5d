// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/sentences/unicode_chars.h"

// Small byte and character tests that the parts of the segmenter share.
namespace splitta::conversion::sentences {

inline bool IsWhiteSpace(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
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

// A run of white space with one line break at most: spaces and tabs, then perhaps a line
// break (LF, CR LF or CR), then spaces and tabs again, as far as `limit`.
struct TSimpleGap {
  const char* end;
  int line_breaks;
};
inline TSimpleGap SimpleGapAt(const char* at, const char* limit) {
  TSimpleGap gap{at, 0};
  while (gap.end != limit && IsSpaceOrTab(*gap.end)) ++gap.end;
  if (gap.end != limit && (*gap.end == '\n' || *gap.end == '\r')) {
    gap.line_breaks = 1;
    if (*gap.end++ == '\r' && gap.end != limit && *gap.end == '\n') ++gap.end;
    while (gap.end != limit && IsSpaceOrTab(*gap.end)) ++gap.end;
  }
  return gap;
}

// Whether a word of two ASCII letters or more starts at `at`, before `limit`: then neither a
// bullet nor a list marker does.
inline bool StartsWord(const char* at, const char* limit) {
  return limit - at >= 2 && IsAsciiLetter(at[0]) && IsAsciiLetter(at[1]);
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
