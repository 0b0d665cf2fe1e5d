// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/sentence_segmenter.h"

#include <algorithm>
#include <array>

#include "conversion/sentences/unicode_chars.h"

namespace splitta::conversion::sentences {
namespace {

using enum TCharRole;

bool IsWhiteSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }
bool IsSpaceOrTab(char byte) { return byte == ' ' || byte == '\t'; }
bool IsAsciiLetter(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}
bool IsAsciiDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The bytes that are written as they come, without a decision: all but white space, the
// ASCII terminators and the bytes of characters outside ASCII.
constexpr std::array<bool, 256> MakePlainBytes() {
  std::array<bool, 256> plain{};
  for (std::size_t byte = 0; byte < 0x80; ++byte) plain[byte] = true;
  for (const char special : {' ', '\t', '\n', '\r', '.', '!', '?'}) {
    plain[static_cast<unsigned char>(special)] = false;
  }
  return plain;
}
constexpr std::array<bool, 256> kPlainBytes = MakePlainBytes();

const char* SkipPlain(const char* at, const char* end) {
  while (at != end && kPlainBytes[static_cast<unsigned char>(*at)]) ++at;
  return at;
}

bool IsTerminator(TCharRole role) {
  return role == kStop || role == kTerminal || role == kWideTerminal || role == kEllipsis;
}

// "U.S", "e.g", "Ph.D": letters in groups of one or two, joined by single dots.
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

// Skips the characters of the roles `a` and `b` from `at`.
const char* Skip(const char* at, const char* limit, TCharRole a, TCharRole b) {
  while (at != limit) {
    const TChar c = CharAt(at, limit, false);
    const TCharRole role = RoleOf(c.code_point);
    if (role != a && role != b) break;
    at += c.length;
  }
  return at;
}

}  // namespace

std::size_t TSentenceSegmenter::Segment(std::string_view window, std::uint64_t window_offset,
                                        std::size_t from, TTextEnd text_end, std::string& out) {
  begin_ = window.data();
  end_ = begin_ + window.size();
  window_offset_ = window_offset;
  text_end_ = text_end;
  out_ = &out;
  const char* at = begin_ + from;
  while (at != end_) {
    const char byte = *at;
    const char* next = nullptr;
    if (IsWhiteSpace(byte)) {
      // A space between two words of a line, the commonest gap, decides nothing unless a
      // list may go on after it.
      if (byte == ' ' && sentence_open_ && list_kind_ == TListMarker::TKind::kNone &&
          at + 1 != end_ && static_cast<unsigned char>(at[1]) < 0x80 && !IsWhiteSpace(at[1])) {
        out.push_back(' ');
        word_start_ = OffsetOf(++at);
        continue;
      }
      next = Gap(at);
    } else {
      if (!sentence_open_ && !BeginSentence(at)) break;
      if (kPlainBytes[static_cast<unsigned char>(byte)]) {
        const char* const plain_end = SkipPlain(at, end_);
        out.append(at, plain_end);
        at = plain_end;
        continue;
      }
      next = static_cast<unsigned char>(byte) < 0x80 ? Terminators(at) : OtherChar(at);
    }
    if (next == nullptr) break;
    at = next;
  }
  if (text_end_ == TTextEnd::kEnds && at == end_) EndParagraph();
  out_ = nullptr;
  return static_cast<std::size_t>(at - begin_);
}

bool TSentenceSegmenter::BeginSentence(const char* at) {
  if (!HasLookahead(at)) return false;
  if (!paragraph_open_) {
    if (paragraph_before_) out_->append(line_break_);
    paragraph_open_ = true;
  }
  sentence_open_ = true;
  marker_dot_ = kNoOffset;
  // A list marker, after a bullet or not, opens a list or carries it on.
  const char* const limit = LookaheadLimit(at);
  const char* marker_at = at;
  const TChar first = CharAt(at, limit, false);
  if (RoleOf(first.code_point) == kBullet) {
    marker_at = Skip(at + first.length, limit, kSpace, kSpace);
  } else if ((*at == '-' || *at == '*' || *at == '+') && at + 1 != limit && IsSpaceOrTab(at[1])) {
    marker_at = Skip(at + 1, limit, kSpace, kSpace);
  }
  const TListMarker marker = ListMarkerAt(marker_at, limit);
  if (marker.kind != TListMarker::TKind::kNone) {
    list_kind_ = marker.kind;
    list_value_ = marker.value;
    if (marker.dot != nullptr) marker_dot_ = OffsetOf(marker.dot);
  }
  return true;
}

const char* TSentenceSegmenter::Gap(const char* at) {
  const TGap gap = ScanGap(at);
  if (!gap.complete) {
    switch (text_end_) {
      case TTextEnd::kMayGoOn:
        return nullptr;
      case TTextEnd::kEnds:
        EndParagraph();
        break;
      case TTextEnd::kCut:
        if (gap.line_breaks >= 2) {
          EndParagraph();
        } else if (sentence_open_) {
          WriteGap(at, gap);
        }
        break;
    }
    word_start_ = OffsetOf(gap.end);
    return gap.end;
  }
  if (gap.line_breaks >= 2) {
    EndParagraph();
  } else if (sentence_open_) {
    if (!HasLookahead(gap.end)) return nullptr;
    if (Decide(TBefore::kNone, KindOfTextAfter(gap.end, gap.line_breaks != 0)) ==
        TDecision::kBreak) {
      EndSentence();
    } else {
      WriteGap(at, gap);
    }
  }
  word_start_ = OffsetOf(gap.end);
  return gap.end;
}

const char* TSentenceSegmenter::OtherChar(const char* at) {
  const TChar c = CharAt(at, end_, text_end_ == TTextEnd::kMayGoOn);
  if (c.length == 0) return nullptr;
  if (IsTerminator(RoleOf(c.code_point))) return Terminators(at);
  out_->append(at, c.length);
  return at + c.length;
}

// The terminators from `at`, the closing quotes and brackets after them, and the decision
// whether the sentence ends there.
const char* TSentenceSegmenter::Terminators(const char* at) {
  const bool attached = OffsetOf(at) != word_start_;
  const bool may_go_on = text_end_ == TTextEnd::kMayGoOn;
  unsigned dots = 0;
  bool marks = false;
  bool wide = false;
  bool closed = false;
  const char* end = at;
  while (end != end_) {
    const TChar c = CharAt(end, end_, may_go_on);
    if (c.length == 0) return nullptr;
    const TCharRole role = RoleOf(c.code_point);
    if (!closed && (role == kStop || role == kEllipsis)) {
      dots += role == kStop ? 1 : 3;
    } else if (!closed && role == kTerminal) {
      marks = true;
    } else if (!closed && role == kWideTerminal) {
      wide = true;
    } else if (role == kClose || (role == kQuote && !(wide && c.code_point >= 0x80))) {
      // After 。 a “ opens the next sentence's quote; after "." it may close (German „…“).
      closed = true;
    } else if (role == kSpace && *end == ' ' && !attached && !closed && !marks && !wide) {
      // ". . .": a spaced run of dots that starts a word goes on past single spaces.
      if (end + 1 == end_) {
        if (may_go_on) return nullptr;
        break;
      }
      const TChar after = CharAt(end + 1, end_, may_go_on);
      if (after.length == 0) return nullptr;
      const TCharRole after_role = RoleOf(after.code_point);
      if (!((after_role == kStop && end[1] == '.') || after_role == kEllipsis)) break;
    } else {
      break;
    }
    end += c.length;
  }
  if (end == end_ && text_end_ != TTextEnd::kEnds) {
    if (may_go_on) return nullptr;
    out_->append(at, end);
    return end;
  }

  const TBefore before = wide        ? TBefore::kWide
                         : marks     ? TBefore::kMark
                         : dots >= 4 ? TBefore::kStop
                         : dots >= 2 ? TBefore::kEllipsis
                                     : KindOfWordBefore(at);
  TGap gap{end, 0, true};
  TAfter after = TAfter::kGlued;
  if (end == end_) {
    after = TAfter::kParagraphEnd;
  } else if (IsWhiteSpace(*end)) {
    gap = ScanGap(end);
    if (!gap.complete) {
      if (may_go_on) return nullptr;
      if (text_end_ == TTextEnd::kCut) {
        out_->append(at, end);
        if (gap.line_breaks >= 2) {
          EndParagraph();
        } else {
          WriteGap(end, gap);
        }
        word_start_ = OffsetOf(gap.end);
        return gap.end;
      }
      after = TAfter::kParagraphEnd;
    } else if (gap.line_breaks >= 2) {
      after = TAfter::kParagraphEnd;
    } else {
      if (!HasLookahead(gap.end)) return nullptr;
      after = KindOfTextAfter(gap.end, gap.line_breaks != 0);
    }
  }

  out_->append(at, end);
  if (Decide(before, after) == TDecision::kBreak) {
    if (after == TAfter::kParagraphEnd) {
      EndParagraph();
    } else {
      EndSentence();
    }
  } else if (after == TAfter::kGlued) {
    return end;
  } else {
    WriteGap(end, gap);
  }
  word_start_ = OffsetOf(gap.end);
  return gap.end;
}

void TSentenceSegmenter::EndSentence() {
  if (!sentence_open_) return;
  out_->append(line_break_);
  sentence_open_ = false;
  marker_dot_ = kNoOffset;
}

void TSentenceSegmenter::EndParagraph() {
  EndSentence();
  if (paragraph_open_) {
    paragraph_open_ = false;
    paragraph_before_ = true;
  }
  list_kind_ = TListMarker::TKind::kNone;
}

// Spaces and tabs in a line are kept as they are; a line break, with the spaces and tabs
// around it, becomes one space.
void TSentenceSegmenter::WriteGap(const char* begin, const TGap& gap) {
  if (gap.line_breaks == 0) {
    out_->append(begin, gap.end);
  } else {
    out_->push_back(' ');
  }
}

TSentenceSegmenter::TGap TSentenceSegmenter::ScanGap(const char* at) const {
  TGap gap{at, 0, false};
  const char* next = at;
  for (; next != end_ && IsWhiteSpace(*next); ++next) {
    // CR LF is one line break; a CR at the end of the window may be the first half of one,
    // but then the gap is not complete either.
    if (*next == '\n' || (*next == '\r' && (next + 1 == end_ || next[1] != '\n'))) {
      ++gap.line_breaks;
    }
  }
  gap.end = next;
  gap.complete = next != end_;
  return gap;
}

bool TSentenceSegmenter::HasLookahead(const char* at) const {
  return static_cast<std::size_t>(end_ - at) >= kLookahead || text_end_ != TTextEnd::kMayGoOn;
}

const char* TSentenceSegmenter::LookaheadLimit(const char* at) const {
  return static_cast<std::size_t>(end_ - at) > kLookahead ? at + kLookahead : end_;
}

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

// The kind of the word that a single "." at `stop` ends.
TBefore TSentenceSegmenter::KindOfWordBefore(const char* stop) const {
  const std::uint64_t stop_offset = OffsetOf(stop);
  if (stop_offset == marker_dot_) return TBefore::kListMarker;
  if (word_start_ < window_offset_ || stop_offset - word_start_ > kLookBehind) {
    return TBefore::kStop;
  }
  const char* const word_begin = Skip(begin_ + (word_start_ - window_offset_), stop, kOpen, kQuote);
  const std::string_view word(word_begin, static_cast<std::size_t>(stop - word_begin));
  if (word.empty()) return TBefore::kStop;
  if (Holds(words_.titles, word)) return TBefore::kTitle;
  std::array<char, kLookBehind> lower_buffer{};
  std::ranges::transform(word, lower_buffer.begin(), [](char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
  });
  const std::string_view lower(lower_buffer.data(), word.size());
  if (Holds(words_.numbering, lower)) return TBefore::kNumbering;
  if (Holds(words_.abbreviations, lower)) return TBefore::kAbbreviation;
  const TChar first = CharAt(word_begin, stop, false);
  if (first.length == word.size() && IsLetter(first.code_point)) return TBefore::kInitial;
  if (IsAcronym(word)) return TBefore::kAbbreviation;
  return TBefore::kStop;
}

// The kind of the text that starts at `at`, after white space.
TAfter TSentenceSegmenter::KindOfTextAfter(const char* at, bool after_line_break) const {
  const char* const limit = LookaheadLimit(at);
  const TChar first = CharAt(at, limit, false);
  const TCharRole first_role = RoleOf(first.code_point);
  if (first_role == kBullet) return TAfter::kBullet;
  if (after_line_break && (*at == '-' || *at == '*' || *at == '+') && at + 1 != limit &&
      IsSpaceOrTab(at[1])) {
    return TAfter::kBullet;
  }
  const TListMarker marker = ListMarkerAt(at, limit);
  if (marker.kind != TListMarker::TKind::kNone && (after_line_break || ContinuesList(marker))) {
    return TAfter::kListMarker;
  }
  if ((first_role == kStop && *at == '.') || first_role == kEllipsis) {
    const TDots dots = DotsAt(at, limit, true);
    if (dots.count >= 2) {
      const char* next = Skip(dots.end, limit, kClose, kQuote);
      next = Skip(next, limit, kSpace, kLineBreak);
      next = Skip(next, limit, kOpen, kQuote);
      const bool capital = next != limit && RoleOf(CharAt(next, limit, false).code_point) == kUpper;
      return capital ? TAfter::kEllipsisThenCapital : TAfter::kEllipsisOther;
    }
  }
  const char* const word = Skip(at, limit, kOpen, kQuote);
  if (word == limit) return TAfter::kOther;
  switch (RoleOf(CharAt(word, limit, false).code_point)) {
    case kLower:
      return TAfter::kLowercase;
    case kUpper:
      return IsFunctionWord(word, limit) ? TAfter::kFunctionWord : TAfter::kCapital;
    case kDigit:
      return TAfter::kDigit;
    default:
      return TAfter::kOther;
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
  return Holds(words_.function_words, std::string_view(at, static_cast<std::size_t>(end - at)));
}

}  // namespace splitta::conversion::sentences
