// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/sentence_segmenter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The ASCII bytes that are written as they come, without a decision: all but line breaks and
// the terminators.
constexpr std::array<bool, 256> MakePlainBytes() {
  std::array<bool, 256> plain{};
  for (std::size_t byte = 0; byte < 0x80; ++byte) plain[byte] = true;
  for (const char special : {'\n', '\r', '.', '!', '?'}) {
    plain[static_cast<unsigned char>(special)] = false;
  }
  return plain;
}
constexpr std::array<bool, 256> kPlainBytes = MakePlainBytes();

// Finds which of sixteen bytes stop the copying of plain text: a byte that is not a plain ASCII
// byte (see MakePlainBytes), is `also`, or is a byte outside ASCII from `lowest_lead` on (bytes
// outside ASCII below it start no character that decides). One bit per byte, the first byte
// lowest.
class TStopFinder {
 public:
  TStopFinder(char also, unsigned char lowest_lead)
#if defined(__SSE2__)
      : lowest_lead_(_mm_set1_epi8(static_cast<char>(lowest_lead))),
        also_(_mm_set1_epi8(also)),
        line_feed_(_mm_set1_epi8('\n')),
        carriage_return_(_mm_set1_epi8('\r')),
        stop_(_mm_set1_epi8('.')),
        exclamation_(_mm_set1_epi8('!')),
        question_(_mm_set1_epi8('?')){}
#else
      : also_(static_cast<unsigned char>(also)), lowest_lead_(lowest_lead) {
  }
#endif

        std::uint32_t StopsAmong16(const char* at) const {
#if defined(__SSE2__)
    // With the instruction that gathers the bytes' top bits, which every x86-64 has.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i from_lead = _mm_cmpeq_epi8(_mm_max_epu8(bytes, lowest_lead_), bytes);
    const __m128i special = _mm_or_si128(
        _mm_or_si128(
            _mm_or_si128(from_lead, _mm_cmpeq_epi8(bytes, line_feed_)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriage_return_), _mm_cmpeq_epi8(bytes, stop_))),
        _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, exclamation_), _mm_cmpeq_epi8(bytes, question_)),
            _mm_cmpeq_epi8(bytes, also_)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(special));
#else
    // Sixteen bytes at a time, in whatever vector registers the processor has.
    using TSixteenBytes = unsigned char __attribute__((vector_size(16)));
    TSixteenBytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    const auto special = (bytes >= lowest_lead_) | (bytes == '\n') | (bytes == '\r') |
                         (bytes == '.') | (bytes == '!') | (bytes == '?') | (bytes == also_);
    std::uint64_t halves[2];
    std::memcpy(halves, &special, sizeof halves);
    if constexpr (std::endian::native == std::endian::big) {
      halves[0] = __builtin_bswap64(halves[0]);
      halves[1] = __builtin_bswap64(halves[1]);
    }
    // One bit of each byte's 0x00 or 0xFF: the bytes' top bits gathered by a multiply.
    constexpr std::uint64_t kTops = 0x8080808080808080u;
    constexpr std::uint64_t kGather = 0x0002040810204081u;
    const auto gather = [&](std::uint64_t half) {
      return static_cast<std::uint32_t>(((half & kTops) * kGather) >> 56);
    };
    return gather(halves[0]) | gather(halves[1]) << 8;
#endif
  }

 private:
#if defined(__SSE2__)
  __m128i lowest_lead_, also_, line_feed_, carriage_return_, stop_, exclamation_, question_;
#else
  unsigned char also_, lowest_lead_;
#endif
};

bool IsPlainByte(char byte, char also, unsigned char lowest_lead) {
  const auto value = static_cast<unsigned char>(byte);
  return byte != also && (kPlainBytes[value] || (value >= 0x80 && value < lowest_lead));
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
  const char* at = begin_ + from;
  while (at != end_) {
    const char* next = nullptr;
    if (!sentence_open_ && !IsWhiteSpace(*at) && !BeginSentence(at)) break;
    if (sentence_open_) {
      const char* const plain = at;
      at = CopyPlain(at);
      if (at != plain) {
        plain_begin_ = plain;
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

// Copies the bytes from `at` that are written as they come (ASCII bytes that decide nothing,
// and characters outside ASCII that neither end a sentence nor open a list item) and returns
// where they end. Sixteen bytes are stored at a time, also past the end of what is taken:
// the output has room for that (MostWritten).
const char* TSentenceSegmenter::CopyPlain(const char* at) {
  // Without a list, a byte that stops the scan anyway.
  const char also = list_kind_ == TListMarker::TKind::kNone ? '\n' : NextMarkerStart();
  const unsigned char lowest_lead = deciding_.LowestLead();
  const TStopFinder finder(also, lowest_lead);
  for (;;) {
    for (;;) {
      if (end_ - at < 16) {
        while (at != end_ && IsPlainByte(*at, also, lowest_lead)) *cursor_++ = *at++;
        break;
      }
      const std::uint32_t stops = finder.StopsAmong16(at);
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

bool TSentenceSegmenter::BeginSentence(const char* at) {
  if (!HasLookahead(at)) return false;
  if (!paragraph_open_) {
    if (paragraph_before_) Write(line_break_.data(), line_break_.data() + line_break_.size());
    paragraph_open_ = true;
  }
  sentence_open_ = true;
  marker_dot_ = kNoOffset;
  // A list marker, after a bullet or not, opens a list or carries it on. Most sentences start
  // with a word of two letters or more, which is neither.
  if (end_ - at >= 2 && IsAsciiLetter(at[0]) && IsAsciiLetter(at[1])) return true;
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
  // The commonest gap, a wrapped line: one line break, maybe an indent, and then a word of two
  // letters or more, which is neither a bullet nor a list marker, where nothing else matters.
  if (sentence_open_ && !ContentMatters(TBefore::kNone)) {
    const char* word = at + (*at == '\r' && end_ - at >= 2 && at[1] == '\n' ? 2 : 1);
    while (word < end_ && IsSpaceOrTab(*word)) ++word;
    if ((*at == '\n' || *at == '\r') && end_ - word >= 2 && IsAsciiLetter(word[0]) &&
        IsAsciiLetter(word[1])) {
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
    if (Decide(TBefore::kNone, KindOfTextAfter(gap.end, gap.line_breaks != 0, TBefore::kNone)) ==
        TDecision::kBreak) {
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
  TAfter after = TAfter::kGlued;
  if (end == end_) {
    after = TAfter::kParagraphEnd;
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
      after = TAfter::kParagraphEnd;
    } else if (gap.line_breaks >= 2) {
      after = TAfter::kParagraphEnd;
    } else {
      if (!HasLookahead(gap.end)) return nullptr;
      after = KindOfTextAfter(gap.end, gap.line_breaks != 0, coarse);
    }
  }

  // A single full stop is told apart by the word before it, where that can matter.
  const bool single_stop = coarse == TBefore::kStop && dots == 1;
  const TBefore before = single_stop && WordKindMatters(after) ? KindOfWordBefore(at) : coarse;
  Write(at, end);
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
  return gap.end;
}

void TSentenceSegmenter::EndSentence() {
  if (!sentence_open_) return;
  Write(line_break_.data(), line_break_.data() + line_break_.size());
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

// Whether the byte before `at` belongs to the same word.
bool TSentenceSegmenter::IsAttached(const char* at) const {
  return at != begin_ && !IsWhiteSpace(at[-1]);
}

// The kind of the word that a single "." at `stop` ends. The window holds kLookBehind bytes
// before it, or the text from its start.
TBefore TSentenceSegmenter::KindOfWordBefore(const char* stop) const {
  if (OffsetOf(stop) == marker_dot_) return TBefore::kListMarker;
  const char* const earliest =
      stop - std::min(static_cast<std::ptrdiff_t>(kLookBehind), stop - begin_);
  const char* word_begin = stop;
  while (word_begin != earliest && !IsWhiteSpace(word_begin[-1])) --word_begin;
  // A word that reaches back this far is no abbreviation, wherever the window starts.
  if (word_begin == earliest && OffsetOf(earliest) != 0) return TBefore::kStop;
  word_begin = Skip(word_begin, stop, kOpen, kQuote);
  const std::string_view word(word_begin, static_cast<std::size_t>(stop - word_begin));
  if (word.empty()) return TBefore::kStop;
  if (words_.any.Contains(word)) {
    if (words_.titles.Contains(word)) return TBefore::kTitle;
    if (words_.numbering.Contains(word)) return TBefore::kNumbering;
    if (words_.abbreviations.Contains(word)) return TBefore::kAbbreviation;
  }
  const TChar first = CharAt(word_begin, stop, false);
  if (first.length == word.size() && IsLetter(first.code_point)) return TBefore::kInitial;
  if (word.find('.') != std::string_view::npos && IsAcronym(word)) return TBefore::kAbbreviation;
  return TBefore::kStop;
}

// The kind of the text that starts at `at`, after white space.
// Only what can change the decision after `before` is looked at (ContentMatters).
TAfter TSentenceSegmenter::KindOfTextAfter(const char* at, bool after_line_break,
                                           TBefore before) const {
  const char* const limit = LookaheadLimit(at);
  const TChar first = CharAt(at, limit, false);
  const TCharRole first_role = RoleOf(first.code_point);
  if (first_role == kBullet) return TAfter::kBullet;
  if (after_line_break && (*at == '-' || *at == '*' || *at == '+') && at + 1 != limit &&
      IsSpaceOrTab(at[1])) {
    return TAfter::kBullet;
  }
  if (after_line_break || list_kind_ != TListMarker::TKind::kNone) {
    const TListMarker marker = ListMarkerAt(at, limit);
    if (marker.kind != TListMarker::TKind::kNone && (after_line_break || ContinuesList(marker))) {
      return TAfter::kListMarker;
    }
  }
  if (!ContentMatters(before)) return TAfter::kOther;
  // A word of ASCII letters, the commonest, without looking for quotes or dots first.
  if (first_role == kLower) return TAfter::kLowercase;
  if (first_role == kUpper && first.length == 1) {
    return IsFunctionWord(at, limit) ? TAfter::kFunctionWord : TAfter::kCapital;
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
  return words_.function_words.Contains(std::string_view(at, static_cast<std::size_t>(end - at)));
}

}  // namespace splitta::conversion::sentences
