// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/sentence_segmenter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/sentences/text_scan.h"
#include "conversion/sentences/unicode_chars.h"

namespace splitta::conversion::sentences {

using enum TCharRole;

TSentenceSegmenter::TSegmented TSentenceSegmenter::Segment(std::string_view window,
                                                           std::uint64_t window_offset,
                                                           std::size_t from, TTextEnd text_end,
                                                           char* out) {
  begin_ = window.data();
  end_ = begin_ + window.size();
  window_offset_ = window_offset;
  text_end_ = text_end;
  cursor_ = out;
  plain_begin_ = nullptr;
  stops_begin_ = end_;  // no stops found yet in this window
  const char* at = begin_ + from;
  while (at != end_) {
    const char* next = nullptr;
    if (!sentence_open_ && !IsWhiteSpace(*at) && !BeginSentence(at)) break;
    if (sentence_open_) {
      const char* const plain = at;
      at = CopyPlain(at);
      // The sentence ended there, before a list item or a paragraph: the next is opened above.
      if (!sentence_open_) continue;
      if (at != plain) {
        plain_begin_ = verbatim_from_;
        plain_end_ = at;
        if (at == end_) break;
      }
    }
    if (IsWhiteSpace(*at)) {
      at = TakeBackBlanks(at);
      next = Gap(at);
    } else if (list_kind_ != TListMarker::TKind::kNone && *at == NextMarkerStart()) {
      next = PossibleListMarker(at);
    } else if (static_cast<unsigned char>(*at) < 0x80) {
      next = Terminators(at);
    } else {
      next = OtherChar(at);
    }
    if (next == nullptr) break;
    at = next;
  }
  if (text_end_ == TTextEnd::kEnds && at == end_) {
    TakeBackBlanks(at);
    EndParagraph();
  } else if (text_end_ == TTextEnd::kMayGoOn) {
    // Blanks at the end may be followed by a line break: they are given again.
    at = TakeBackBlanks(at);
  }
  return {static_cast<std::size_t>(at - begin_), static_cast<std::size_t>(cursor_ - out)};
}

bool TSentenceSegmenter::OpenSentence(const char* at) {
  if (!HasLookahead(at)) return false;
  if (!paragraph_open_) {
    if (paragraph_before_) WriteLineBreak();
    paragraph_open_ = true;
  }
  sentence_open_ = true;
  marker_dot_ = kNoOffset;
  // A list marker, after a bullet or not, opens a list or carries it on. Most sentences start
  // with a word, which is neither.
  if (StartsWord(at, end_)) return true;
  const char* const limit = LookaheadLimit(at);
  const char* marker_at = at;
  const TChar first = CharAt(at, limit, false);
  if (RoleOf(first.code_point) == kBullet) {
    marker_at = SkipBlanks(at + first.length, limit);
  } else if ((*at == '-' || *at == '*' || *at == '+') && at + 1 != limit && IsSpaceOrTab(at[1])) {
    marker_at = SkipBlanks(at + 1, limit);
  }
  // A marker starts with a digit or a letter; most bullets are followed by a word instead.
  if (marker_at == limit || (!IsAsciiDigit(*marker_at) && !IsAsciiLetter(*marker_at)) ||
      StartsWord(marker_at, limit)) {
    return true;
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
  // The commonest gap, a wrapped line: one line break, maybe an indent, and then a word, which
  // is neither a bullet nor a list marker, where nothing else matters.
  if (sentence_open_ && !ContentMatters(TBefore::kNone)) {
    const char* const word =
        SkipBlanks(at + (*at == '\r' && end_ - at >= 2 && at[1] == '\n' ? 2 : 1), end_);
    if ((*at == '\n' || *at == '\r') && StartsWord(word, end_)) {
      if (Decide(TBefore::kNone, TAfter::kOther) == TDecision::kBreak) {
        EndSentence();
      } else {
        WriteGap(at, TGap{word, 1, true});
      }
      return word;
    }
  }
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
    return gap.end;
  }
  if (gap.line_breaks >= 2) {
    EndParagraph();
  } else if (sentence_open_) {
    if (!HasLookahead(gap.end)) return nullptr;
    const TAfter after = KindOfTextAfter(gap.end, gap.line_breaks != 0, TBefore::kNone).kind;
    if (Decide(TBefore::kNone, after) == TDecision::kBreak) {
      EndSentence();
    } else {
      WriteGap(at, gap);
    }
  }
  return gap.end;
}

// The first byte of the marker that would carry the paragraph's list on ("2" after "1.", "c"
// after "b)").
char TSentenceSegmenter::NextMarkerStart() const {
  switch (list_kind_) {
    case TListMarker::TKind::kNone:
      break;
    case TListMarker::TKind::kNumber: {
      unsigned next = list_value_ + 1;
      while (next >= 10) next /= 10;
      return static_cast<char>('0' + next);
    }
    case TListMarker::TKind::kLowerLetter:
    case TListMarker::TKind::kUpperLetter:
      return static_cast<char>(list_value_ + 1);
  }
  return '\0';
}

// A byte that may start the list's next marker: after blanks, the blanks are a gap to decide.
const char* TSentenceSegmenter::PossibleListMarker(const char* at) {
  if (BlanksBefore(at) != 0) {
    if (!HasLookahead(at)) return nullptr;
    if (ContinuesList(ListMarkerAt(at, LookaheadLimit(at)))) {
      const char* const gap = TakeBackBlanks(at);
      return Gap(gap);
    }
  }
  Write(at, at + 1);
  return at + 1;
}

const char* TSentenceSegmenter::OtherChar(const char* at) {
  const TChar c = CharAt(at, end_, text_end_ == TTextEnd::kMayGoOn);
  if (c.length == 0) return nullptr;
  const TCharRole role = RoleOf(c.code_point);
  if (IsTerminator(role)) return Terminators(at);
  // A bullet after blanks may open a list item: the blanks before it are a gap to decide.
  if (role == kBullet && BlanksBefore(at) != 0) {
    const char* const gap = at - BlanksBefore(at);
    if (!HasLookahead(at)) return nullptr;
    TakeBackBlanks(at);
    return Gap(gap);
  }
  Write(at, at + c.length);
  return at + c.length;
}

// The terminators from `at`, the closing quotes and brackets after them, and the decision
// whether the sentence ends there.
const char* TSentenceSegmenter::Terminators(const char* at) {
  // The commonest case, a "." inside a word or number ("3.14", "www.gnu.org"), at once.
  if (*at == '.' && end_ - at >= 2 && static_cast<unsigned char>(at[1]) < 0x80) {
    const TCharRole next = RoleOf(static_cast<unsigned char>(at[1]));
    if ((next == kLower || next == kUpper || next == kDigit) &&
        Decide(TBefore::kStop, TAfter::kGlued) == TDecision::kContinue) {
      Write(at, at + 1);
      return at + 1;
    }
  }
  const bool attached = IsAttached(at);
  const bool may_go_on = text_end_ == TTextEnd::kMayGoOn;
  unsigned dots = 0;
  bool marks = false;
  bool wide = false;
  bool closed = false;
  const char* end = at;
  // The commonest sentence end, a full stop after a word with white space after it, is the
  // stop alone: nothing of the loop below would take more.
  const bool lone_stop = *at == '.' && end_ - at >= 2 && IsWhiteSpace(at[1]) && attached;
  if (lone_stop) {
    dots = 1;
    end = at + 1;
  }
  while (!lone_stop && end != end_) {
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
    Write(at, end);
    return end;
  }

  // What ends the sentence, before the word in front of a single full stop is looked at.
  const TBefore coarse = wide                     ? TBefore::kWide
                         : marks                  ? TBefore::kMark
                         : dots >= 2 && dots <= 3 ? TBefore::kEllipsis
                                                  : TBefore::kStop;
  TGap gap{end, 0, true};
  TTextAfter text_after{TAfter::kGlued};
  if (end == end_) {
    text_after.kind = TAfter::kParagraphEnd;
  } else if (IsWhiteSpace(*end)) {
    gap = ScanGap(end);
    if (!gap.complete) {
      if (may_go_on) return nullptr;
      if (text_end_ == TTextEnd::kCut) {
        Write(at, end);
        if (gap.line_breaks >= 2) {
          EndParagraph();
        } else {
          WriteGap(end, gap);
        }
        return gap.end;
      }
      text_after.kind = TAfter::kParagraphEnd;
    } else if (gap.line_breaks >= 2) {
      text_after.kind = TAfter::kParagraphEnd;
    } else {
      if (!HasLookahead(gap.end)) return nullptr;
      text_after = KindOfTextAfter(gap.end, gap.line_breaks != 0, coarse);
    }
  }

  return Conclude(at, end, gap, text_after, coarse, coarse == TBefore::kStop && dots == 1);
}

// Decides a possible sentence end: the terminators from `at` to `end`, the gap after them and
// the text after it, as far as it has been looked at. Writes them and returns where the
// segmenting goes on.
const char* TSentenceSegmenter::Conclude(const char* at, const char* end, const TGap& gap,
                                         TTextAfter text_after, TBefore coarse, bool single_stop) {
  const TKinds kinds = KindsAround(at, text_after, gap.end, coarse, single_stop);
  Write(at, end);
  if (Decide(kinds.before, kinds.after) == TDecision::kBreak) {
    if (kinds.after == TAfter::kParagraphEnd) {
      EndParagraph();
    } else {
      EndSentence();
    }
  } else if (kinds.after == TAfter::kGlued) {
    return end;
  } else {
    WriteGap(end, gap);
  }
  return gap.end;
}

void TSentenceSegmenter::EndSentence() {
  if (!sentence_open_) return;
  WriteLineBreak();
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
    Write(begin, gap.end);
  } else {
    constexpr std::string_view kSpace = " ";
    Write(kSpace.data(), kSpace.data() + kSpace.size());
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

}  // namespace splitta::conversion::sentences
