// SPDX-License-Identifier: GPL-3.0-or-later
// What the text before and after a possible sentence end is, for the rules.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "conversion/sentences/sentence_segmenter.h"
#include "conversion/sentences/text_scan.h"
#include "conversion/sentences/unicode_chars.h"

namespace splitta::conversion::sentences {
namespace {

using enum TCharRole;

// "U.S", "e.g", "Ph.D": letters in groups of one or two, joined by single dots. Most words
// are told apart by their third letter.
bool IsAcronym(std::string_view word) {
  std::size_t groups = 0;
  std::size_t letters = 0;
  for (const char byte : word) {
    if (IsAsciiLetter(byte)) {
      if (++letters > 2) return false;
    } else if (byte == '.' && letters != 0) {
      ++groups;
      letters = 0;
    } else {
      return false;
    }
  }
  return letters != 0 && groups != 0;
}

// A run of dots from `at`: "...", "…", and with `spaced`, ". . .".
struct TDots {
  unsigned count = 0;
  const char* end = nullptr;
};
TDots DotsAt(const char* at, const char* limit, bool spaced) {
  TDots dots{0, at};
  const char* next = at;
  while (next != limit) {
    const TChar c = CharAt(next, limit, false);
    const TCharRole role = RoleOf(c.code_point);
    if (role == kStop && *next == '.') {
      dots.count += 1;
    } else if (role == kEllipsis) {
      dots.count += 3;
    } else if (spaced && *next == ' ' && dots.count != 0 && next + 1 != limit &&
               (next[1] == '.' || RoleOf(CharAt(next + 1, limit, false).code_point) == kEllipsis)) {
      ++next;
      continue;
    } else {
      break;
    }
    next += c.length;
    dots.end = next;
  }
  return dots;
}

// How many of the sixteen bytes before `end` are, at their end, ASCII letters or bytes outside
// ASCII.
unsigned WordBytesBefore(const char* end) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
  const __m128i lowered = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  // Lower-case letters are the bytes from "a" to "z": as signed bytes, above "a" - 1 and below
  // "z" + 1; bytes outside ASCII are the negative ones, whose top bit the mask takes as it is.
  const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(lowered, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(lowered, _mm_set1_epi8('z' + 1)));
  const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(letters, bytes)));
  return static_cast<unsigned>(std::countl_one(found << 16));
#else
  unsigned count = 0;
  while (count < 16) {
    const char byte = end[-1 - static_cast<int>(count)];
    if (!IsAsciiLetter(byte) && static_cast<unsigned char>(byte) < 0x80) break;
    ++count;
  }
  return count;
#endif
}

// Where the word that ends at `end` begins: after the last white space before `end`, or at
// `earliest`.
const char* WordBegin(const char* end, const char* earliest) {
  const char* begin = end;
#if defined(__SSE2__)
  // Most words are shorter than sixteen bytes: their start is found in one step.
  if (end - earliest >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const __m128i white = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(white));
    if (found != 0) return end - 16 + (32 - std::countl_zero(found));
    begin = end - 16;
  }
#endif
  while (begin != earliest && !IsWhiteSpace(begin[-1])) --begin;
  return begin;
}

}  // namespace

// "1." "12)" "a." "b.)" followed by white space or the end of the text.
TSentenceSegmenter::TListMarker TSentenceSegmenter::ListMarkerAt(const char* at,
                                                                 const char* limit) const {
  using enum TListMarker::TKind;
  TListMarker marker;
  const char* next = at;
  if (next != limit && IsAsciiDigit(*next)) {
    while (next != limit && IsAsciiDigit(*next) && next - at < 4) {
      marker.value = marker.value * 10 + static_cast<unsigned>(*next++ - '0');
    }
    if (next - at > 3) return {};
    marker.kind = kNumber;
  } else if (next != limit && IsAsciiLetter(*next)) {
    marker.kind = *next >= 'a' ? kLowerLetter : kUpperLetter;
    marker.value = static_cast<unsigned char>(*next++);
  } else {
    return {};
  }
  if (next != limit && *next == '.') {
    marker.dot = next++;
    if (next != limit && *next == ')') ++next;
  } else if (next != limit && *next == ')') {
    ++next;
  } else {
    return {};
  }
  const bool text_ends_there = next == end_ && text_end_ == TTextEnd::kEnds;
  if (!text_ends_there && (next == limit || !IsWhiteSpace(*next))) return {};
  return marker;
}

bool TSentenceSegmenter::ContinuesList(const TListMarker& marker) const {
  return marker.kind != TListMarker::TKind::kNone && marker.kind == list_kind_ &&
         marker.value == list_value_ + 1;
}

// The kind of the word that a single "." at `stop` ends. The window holds kLookBehind bytes
// before it, or the text from its start.
TBefore TSentenceSegmenter::KindOfWordBefore(const char* stop) const {
  if (OffsetOf(stop) == marker_dot_) return TBefore::kListMarker;
  // The commonest word, letters after white space, at once: of more than one character, and
  // not opened by a quote, it is neither an initial nor an acronym, and most such words are in
  // no list.
  if (stop - begin_ > 16) {
    const unsigned length = WordBytesBefore(stop);
    const char* const word = stop - length;
    if (length >= 2 && length < 16 && IsWhiteSpace(word[-1])) {
      const TChar first = CharAt(word, stop, false);
      const TCharRole role = RoleOf(first.code_point);
      if (first.length < length && role != kOpen && role != kQuote) {
        return KindOfListedWord(std::string_view(word, length));
      }
    }
  }
  const char* const earliest =
      stop - std::min(static_cast<std::ptrdiff_t>(kLookBehind), stop - begin_);
  const char* word_begin = WordBegin(stop, earliest);
  // A word that reaches back this far is no abbreviation, wherever the window starts.
  if (word_begin == earliest && OffsetOf(earliest) != 0) return TBefore::kStop;
  word_begin = Skip(word_begin, stop, kOpen, kQuote);
  const std::string_view word(word_begin, static_cast<std::size_t>(stop - word_begin));
  if (word.empty()) return TBefore::kStop;
  const TBefore listed = KindOfListedWord(word);
  if (listed != TBefore::kStop) return listed;
  const TChar first = CharAt(word_begin, stop, false);
  if (first.length == word.size() && IsLetter(first.code_point)) return TBefore::kInitial;
  if (IsAcronym(word)) return TBefore::kAbbreviation;
  return TBefore::kStop;
}

// The kind of a word before a full stop that the language's lists give, or kStop.
TBefore TSentenceSegmenter::KindOfListedWord(std::string_view word) const {
  if (words_.any.Contains(word)) {
    if (words_.titles.Contains(word)) return TBefore::kTitle;
    if (words_.numbering.Contains(word)) return TBefore::kNumbering;
    if (words_.abbreviations.Contains(word)) return TBefore::kAbbreviation;
  }
  return TBefore::kStop;
}

// The kind of the text that starts at `at`, after white space.
// Only what can change the decision after `before` is looked at (ContentMatters).
TSentenceSegmenter::TTextAfter TSentenceSegmenter::KindOfTextAfter(const char* at,
                                                                   bool after_line_break,
                                                                   TBefore before) const {
  const char* const limit = LookaheadLimit(at);
  const TChar first = CharAt(at, limit, false);
  const TCharRole first_role = RoleOf(first.code_point);
  if (first_role == kBullet) return {TAfter::kBullet};
  if (after_line_break && (*at == '-' || *at == '*' || *at == '+') && at + 1 != limit &&
      IsSpaceOrTab(at[1])) {
    return {TAfter::kBullet};
  }
  if (after_line_break || list_kind_ != TListMarker::TKind::kNone) {
    const TListMarker marker = ListMarkerAt(at, limit);
    if (marker.kind != TListMarker::TKind::kNone && (after_line_break || ContinuesList(marker))) {
      return {TAfter::kListMarker};
    }
  }
  if (!ContentMatters(before)) return {TAfter::kOther};
  // A word of ASCII letters, the commonest, without looking for quotes or dots first.
  if (first_role == kLower) return {TAfter::kLowercase};
  if (first_role == kUpper && first.length == 1) return {TAfter::kCapital, at};
  if ((first_role == kStop && *at == '.') || first_role == kEllipsis) {
    const TDots dots = DotsAt(at, limit, true);
    if (dots.count >= 2) {
      const TSimpleGap gap = SimpleGapAt(Skip(dots.end, limit, kClose, kQuote), limit);
      // Dots before a blank line end their paragraph: no capital after them counts.
      const bool paragraph_ends = gap.end != limit && (*gap.end == '\n' || *gap.end == '\r');
      const char* const next = Skip(gap.end, limit, kOpen, kQuote);
      const bool capital = !paragraph_ends && next != limit &&
                           RoleOf(CharAt(next, limit, false).code_point) == kUpper;
      return {capital ? TAfter::kEllipsisThenCapital : TAfter::kEllipsisOther};
    }
  }
  const char* const word = Skip(at, limit, kOpen, kQuote);
  if (word == limit) return {TAfter::kOther};
  switch (RoleOf(CharAt(word, limit, false).code_point)) {
    case kLower:
      return {TAfter::kLowercase};
    case kUpper:
      return {TAfter::kCapital, word};
    case kDigit:
      return {TAfter::kDigit};
    default:
      return {TAfter::kOther};
  }
}

// Whether a function word of the language starts at `at`: "It" of "It is", "I" of "I'm", but
// not "I" of "I. Jones".
bool TSentenceSegmenter::IsFunctionWord(const char* at, const char* limit) const {
  const char* end = at;
  while (end != limit && IsAsciiLetter(*end)) ++end;
  if (end == limit) {
    if (end != end_ || text_end_ != TTextEnd::kEnds) return false;
  } else if (*end == '.' || IsLetter(CharAt(end, limit, false).code_point)) {
    return false;
  }
  return words_.function_words.Contains(std::string_view(at, static_cast<std::size_t>(end - at)));
}

}  // namespace splitta::conversion::sentences
