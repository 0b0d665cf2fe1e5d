// SPDX-License-Identifier: GPL-3.0-or-later
// Copying the text that decides nothing, many bytes at a time.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/sentences/sentence_segmenter.h"
#include "conversion/sentences/stop_bits.h"
#include "conversion/sentences/text_scan.h"
#include "conversion/sentences/unicode_chars.h"

namespace splitta::conversion::sentences {
namespace {

// What starts a line after a line break and its blanks, as far as the copying loop tells it
// apart.
enum class TLineStart : std::uint8_t {
  kText,       // neither a bullet nor a list marker: a word (StartsWord), an ASCII symbol
  kBullet,     // "- ", "* ", "+ "
  kBlankLine,  // another line break
  kOther,      // for the general steps: a letter or digit that may start a list marker ...
};

TLineStart LineStartAt(const char* at, const char* end) {
  if (end - at < 2) return TLineStart::kOther;
  if (StartsWord(at, end)) return TLineStart::kText;
  const char byte = *at;
  if (byte == '\n' || byte == '\r') return TLineStart::kBlankLine;
  if (byte == '-' || byte == '*' || byte == '+') {
    return IsSpaceOrTab(at[1]) ? TLineStart::kBullet : TLineStart::kText;
  }
  const bool other =
      IsAsciiLetter(byte) || IsAsciiDigit(byte) || static_cast<unsigned char>(byte) >= 0x80;
  return other ? TLineStart::kOther : TLineStart::kText;
}

// The index of the first stop among `stops`, which has one.
std::size_t FirstStop(TSentenceSegmenter::TStops stops) {
  const auto low = static_cast<std::uint64_t>(stops);
  const auto high = static_cast<std::uint64_t>(stops >> 64);
  return low != 0 ? static_cast<std::size_t>(std::countr_zero(low))
                  : 64 + static_cast<std::size_t>(std::countr_zero(high));
}

}  // namespace

// Copies the bytes from `at` that are written as they come (ASCII bytes that decide nothing,
// and characters outside ASCII that neither end a sentence nor open a list item) and returns
// where they end. Whole blocks of bytes are stored at a time, also past the end of what is
// taken: the output has room for that (MostWritten).
// Outside lists, the commonest stops are taken here too: a full stop inside a word or number, a
// wrapped line, which becomes a space, the commonest sentence end (StopBeforeWord) and a blank
// line, which ends the paragraph; then the sentence is closed when this returns.
const char* TSentenceSegmenter::CopyPlain(const char* at) {
  verbatim_from_ = at;
  if (list_kind_ != TListMarker::TKind::kNone) return CopyPlainInList(at);
  const unsigned char lowest_lead = deciding_.LowestLead();
  const bool glued_goes_on = Decide(TBefore::kStop, TAfter::kGlued) == TDecision::kContinue;
  const bool wrapped_goes_on = !ContentMatters(TBefore::kNone) &&
                               Decide(TBefore::kNone, TAfter::kOther) == TDecision::kContinue;
  const bool bullet_breaks = Decide(TBefore::kNone, TAfter::kBullet) == TDecision::kBreak;
  for (;;) {
    // The stops of 128 bytes are found at once and kept: most are a few bytes apart, and each
    // is looked at from here again. Running out of them is a jump the processor cannot
    // foresee, so the more bytes at once, the fewer it mispredicts.
    auto offset = static_cast<std::size_t>(at - stops_begin_);
    if (at < stops_begin_ || offset >= kStopsAhead) {
      // The byte after them is looked at too.
      if (static_cast<std::size_t>(end_ - at) <= kStopsAhead) return CopyPlainInList(at);
      stops_ = static_cast<TStops>(stops_among_64_(at + 64, lowest_lead, glued_goes_on)) << 64 |
               stops_among_64_(at, lowest_lead, glued_goes_on);
      stops_begin_ = at;
      offset = 0;
    }
    const TStops ahead = stops_ >> offset;
    const std::size_t taken = ahead == 0 ? kStopsAhead - offset : FirstStop(ahead);
    // All the bytes, whatever is taken of them, without a branch on how many: the bytes past
    // the stop are written over next.
    static_assert(kCopiedPast >= kStopsAhead);
    std::memcpy(cursor_, at, kStopsAhead);
    at += taken;
    cursor_ += taken;
    if (ahead == 0) continue;
    const char byte = *at;
    if (byte == '.') {
      if (end_ - at < 2 || static_cast<unsigned char>(at[1]) >= 0x80) return at;
      const TCharRole next = kAsciiRoles[static_cast<unsigned char>(at[1])];
      if (next == TCharRole::kLower || next == TCharRole::kUpper || next == TCharRole::kDigit) {
        if (!glued_goes_on) return at;
        *cursor_++ = '.';
        ++at;
        continue;
      }
      const char* const after = StopBeforeWord(at);
      if (after == nullptr) return at;
      at = verbatim_from_ = after;
      // A sentence left closed, or one that opened a list, is for the general steps.
      if (!sentence_open_ || list_kind_ != TListMarker::TKind::kNone) return at;
      continue;
    }
    if (byte == '\n' || byte == '\r') {
      // Blanks before the line break are taken back by the general steps.
      if (at == begin_ || IsSpaceOrTab(at[-1])) return at;
      const TSimpleGap gap = SimpleGapAt(at, end_);
      switch (LineStartAt(gap.end, end_)) {
        case TLineStart::kText:
          if (!wrapped_goes_on) return at;
          *cursor_++ = ' ';
          at = verbatim_from_ = gap.end;
          continue;
        case TLineStart::kBullet:
          // A list item: the sentence ends, and the next opens at the bullet. Most items start
          // with a word, which no list marker is: then it is opened here, else by the general
          // steps.
          if (!bullet_breaks || !HasLookahead(gap.end)) return at;
          EndSentence();
          if (!StartsWord(SkipBlanks(gap.end + 1, end_), end_)) return gap.end;
          sentence_open_ = true;
          at = verbatim_from_ = gap.end;
          continue;
        case TLineStart::kBlankLine:
          break;
        case TLineStart::kOther:
          return at;
      }
      const TGap blank_line = ScanGap(at);
      if (!blank_line.complete) return at;
      at = verbatim_from_ = NextParagraph(blank_line.end);
      if (!sentence_open_ || list_kind_ != TListMarker::TKind::kNone) return at;
      continue;
    }
    if (static_cast<unsigned char>(byte) < 0x80) return at;
    const std::size_t length = deciding_.PlainLength(at, end_);
    if (length == 0) return at;
    std::memcpy(cursor_, at, length);
    at += length;
    cursor_ += length;
  }
}

// Decides the full stop at `at` when it follows a word and white space with one line break at
// most follows it, and returns where the text goes on. The commonest sentence end, before a
// word, is decided here, and where the sentence ends there, the next one opens at the word;
// before anything else the sentence is left closed where it ends, for the general steps to
// open the next. A blank line after the stop ends the paragraph (NextParagraph). nullptr where
// the general steps must take it all.
const char* TSentenceSegmenter::StopBeforeWord(const char* at) {
  if (static_cast<std::size_t>(end_ - at) <= 2 * kLookahead || !IsAttached(at) ||
      !IsWhiteSpace(at[1])) {
    return nullptr;
  }
  // Most often one space.
  const TSimpleGap gap =
      at[1] == ' ' && !IsWhiteSpace(at[2]) ? TSimpleGap{at + 2, 0} : SimpleGapAt(at + 1, end_);
  if (static_cast<std::size_t>(end_ - gap.end) < kLookahead) return nullptr;
  if (*gap.end == '\n' || *gap.end == '\r') {
    if (WordKindMatters(TAfter::kParagraphEnd) ||
        Decide(TBefore::kStop, TAfter::kParagraphEnd) != TDecision::kBreak) {
      return nullptr;
    }
    const TGap blank_line = ScanGap(at + 1);
    if (!blank_line.complete) return nullptr;
    *cursor_++ = '.';
    return NextParagraph(blank_line.end);
  }
  const TCharRole word = WordStartAt(gap.end, end_);
  if (word == TCharRole::kOther || !ContentMatters(TBefore::kStop)) {
    // Anything else after the space is decided as the general steps decide a lone full stop;
    // where the sentence ends, they open the next.
    const TTextAfter text_after = KindOfTextAfter(gap.end, gap.line_breaks != 0, TBefore::kStop);
    return Conclude(at, at + 1, TGap{gap.end, gap.line_breaks, true}, text_after, TBefore::kStop,
                    true);
  }
  const TTextAfter text_after = word == TCharRole::kLower ? TTextAfter{TAfter::kLowercase}
                                                          : TTextAfter{TAfter::kCapital, gap.end};
  const TKinds kinds = KindsAround(at, text_after, gap.end, TBefore::kStop, true);
  *cursor_++ = '.';
  if (Decide(kinds.before, kinds.after) == TDecision::kBreak) {
    // The sentence ends, and the next opens at the word, in the same paragraph: a word is
    // neither a bullet nor a list marker.
    WriteLineBreak();
    marker_dot_ = kNoOffset;
  } else if (gap.line_breaks == 0) {
    Write(at + 1, gap.end);
  } else {
    *cursor_++ = ' ';
  }
  return gap.end;
}

// Ends the paragraph before a blank line, whatever ended its last sentence, and returns `next`,
// where the next paragraph starts; its first sentence is opened there when the bytes that
// needs are at hand (OpenSentence), else by the general steps.
const char* TSentenceSegmenter::NextParagraph(const char* next) {
  EndParagraph();
  OpenSentence(next);
  return next;
}

// CopyPlain with the first byte of the list's next marker as a stop too, and near the end of
// the window.
const char* TSentenceSegmenter::CopyPlainInList(const char* at) {
  // Without a list, a byte that stops the scan anyway.
  const char also = list_kind_ == TListMarker::TKind::kNone ? '\n' : NextMarkerStart();
  const unsigned char lowest_lead = deciding_.LowestLead();
  for (;;) {
    for (;;) {
      if (end_ - at < 16) {
        while (at != end_ && !StopsAt(*at, also, lowest_lead)) *cursor_++ = *at++;
        break;
      }
      const std::uint32_t stops = StopsAmong16(at, also, lowest_lead);
      std::memcpy(cursor_, at, 16);
      if (stops == 0) {
        at += 16;
        cursor_ += 16;
        continue;
      }
      const auto taken = static_cast<std::size_t>(std::countr_zero(stops));
      at += taken;
      cursor_ += taken;
      break;
    }
    if (at == end_ || static_cast<unsigned char>(*at) < 0x80) return at;
    const std::size_t length = deciding_.PlainLength(at, end_);
    if (length == 0) return at;
    std::memcpy(cursor_, at, length);
    at += length;
    cursor_ += length;
  }
}

// The spaces and tabs just before `at` that were copied as plain text, and may still be taken
// back.
std::size_t TSentenceSegmenter::BlanksBefore(const char* at) const {
  if (plain_begin_ == nullptr || plain_end_ != at) return 0;
  const char* blank = at;
  while (blank != plain_begin_ && IsSpaceOrTab(blank[-1])) --blank;
  return static_cast<std::size_t>(at - blank);
}

// Takes back the spaces and tabs written just before `at` and returns where they started.
const char* TSentenceSegmenter::TakeBackBlanks(const char* at) {
  const std::size_t blanks = BlanksBefore(at);
  cursor_ -= blanks;
  plain_end_ = at - blanks;
  return at - blanks;
}

}  // namespace splitta::conversion::sentences
