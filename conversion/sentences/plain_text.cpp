// SPDX-License-Identifier: GPL-3.0-or-later
// Copying the text that decides nothing, many bytes at a time.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "conversion/sentences/sentence_segmenter.h"
#include "conversion/sentences/text_scan.h"
#include "conversion/sentences/unicode_chars.h"

namespace splitta::conversion::sentences {
namespace {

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

#if !defined(__SSE2__)
// Sixteen bytes at a time, in whatever vector registers the processor has.
using TSixteenBytes = unsigned char __attribute__((vector_size(16)));
// What comparing them gives: 0 or -1 for each.
using TSixteenFlags = signed char __attribute__((vector_size(16)));

TSixteenBytes SixteenBytesAt(const char* at) {
  TSixteenBytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// One bit for each of sixteen bytes that are 0x00 or 0xFF, the first byte lowest: their top
// bits gathered by a multiply.
std::uint32_t TopBitsOf(TSixteenFlags bytes) {
  std::uint64_t halves[2];
  std::memcpy(halves, &bytes, sizeof halves);
  if constexpr (std::endian::native == std::endian::big) {
    halves[0] = __builtin_bswap64(halves[0]);
    halves[1] = __builtin_bswap64(halves[1]);
  }
  constexpr std::uint64_t kTops = 0x8080808080808080u;
  constexpr std::uint64_t kGather = 0x0002040810204081u;
  const auto gather = [&](std::uint64_t half) {
    return static_cast<std::uint32_t>(((half & kTops) * kGather) >> 56);
  };
  return gather(halves[0]) | gather(halves[1]) << 8;
}
#endif

// Which of sixteen bytes are a full stop inside a word or number ("3.14", "www.gnu.org"): a
// "." right before an ASCII letter or digit. Reads the byte after the sixteen too.
std::uint32_t GluedStopsAmong16(const char* at) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  // Whether x - low < count, as unsigned bytes.
  const auto in_range = [](__m128i x, char low, char count) {
    const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(count - 1))),
                          offset);
  };
  const __m128i letter = in_range(_mm_or_si128(next, _mm_set1_epi8(0x20)), 'a', 26);
  const __m128i digit = in_range(next, '0', 10);
  const __m128i glued =
      _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')), _mm_or_si128(letter, digit));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(glued));
#else
  const TSixteenBytes bytes = SixteenBytesAt(at);
  const TSixteenBytes next = SixteenBytesAt(at + 1);
  const auto letter = static_cast<TSixteenBytes>((next | 0x20) - 'a') < 26;
  const auto digit = static_cast<TSixteenBytes>(next - '0') < 10;
  return TopBitsOf((bytes == '.') & (letter | digit));
#endif
}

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
    const TSixteenBytes bytes = SixteenBytesAt(at);
    return TopBitsOf((bytes >= lowest_lead_) | (bytes == '\n') | (bytes == '\r') | (bytes == '.') |
                     (bytes == '!') | (bytes == '?') | (bytes == also_));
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

}  // namespace

// Copies the bytes from `at` that are written as they come (ASCII bytes that decide nothing,
// and characters outside ASCII that neither end a sentence nor open a list item) and returns
// where they end. Whole blocks of bytes are stored at a time, also past the end of what is
// taken: the output has room for that (MostWritten).
// Outside lists, the commonest stops that change nothing are taken here too: a full stop
// inside a word or number, and a wrapped line, which becomes a space.
const char* TSentenceSegmenter::CopyPlain(const char* at) {
  if (list_kind_ != TListMarker::TKind::kNone) return CopyPlainInList(at);
  const unsigned char lowest_lead = deciding_.LowestLead();
  const bool glued_goes_on = Decide(TBefore::kStop, TAfter::kGlued) == TDecision::kContinue;
  const bool wrapped_goes_on = !ContentMatters(TBefore::kNone) &&
                               Decide(TBefore::kNone, TAfter::kOther) == TDecision::kContinue;
  for (;;) {
    // The stops of 64 bytes are found at once and kept: most are a few bytes apart, and each
    // is looked at from here again.
    auto offset = static_cast<std::size_t>(at - stops_begin_);
    if (at < stops_begin_ || offset >= 64) {
      // The byte after the 64 is looked at too.
      if (end_ - at <= 64) return CopyPlainInList(at);
      static const TStopFinder finder('\n', lowest_lead);
      stops_ = finder.StopsAmong16(at) | std::uint64_t{finder.StopsAmong16(at + 16)} << 16 |
               std::uint64_t{finder.StopsAmong16(at + 32)} << 32 |
               std::uint64_t{finder.StopsAmong16(at + 48)} << 48;
      // A full stop inside a word or number is copied as it comes.
      if (glued_goes_on) {
        stops_ &= ~(GluedStopsAmong16(at) | std::uint64_t{GluedStopsAmong16(at + 16)} << 16 |
                    std::uint64_t{GluedStopsAmong16(at + 32)} << 32 |
                    std::uint64_t{GluedStopsAmong16(at + 48)} << 48);
      }
      stops_begin_ = at;
      offset = 0;
    }
    const std::uint64_t ahead = stops_ >> offset;
    const std::size_t taken =
        ahead == 0 ? 64 - offset : static_cast<std::size_t>(std::countr_zero(ahead));
    // All 64 bytes, whatever is taken of them, without a branch on how many: the bytes past
    // the stop are written over next.
    static_assert(kCopiedPast >= 64);
    std::memcpy(cursor_, at, 64);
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
      const char* const word = StopBeforeWord(at);
      if (word == nullptr) return at;
      at = word;
      continue;
    }
    if (byte == '\n' || byte == '\r') {
      // Blanks before the line break are taken back by the general steps.
      if (!wrapped_goes_on || at == begin_ || IsSpaceOrTab(at[-1])) return at;
      const TSimpleGap gap = SimpleGapAt(at, end_);
      if (!StartsWord(gap.end, end_)) return at;
      *cursor_++ = ' ';
      at = gap.end;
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
// most and a word follow it, the commonest sentence end, and returns that word; where the
// sentence ends there, the next one opens at it. nullptr where the general steps must take it.
const char* TSentenceSegmenter::StopBeforeWord(const char* at) {
  if (static_cast<std::size_t>(end_ - at) <= 2 * kLookahead || !IsAttached(at) ||
      !IsWhiteSpace(at[1]) || !ContentMatters(TBefore::kStop)) {
    return nullptr;
  }
  const TSimpleGap gap = SimpleGapAt(at + 1, end_);
  if (static_cast<std::size_t>(end_ - gap.end) < kLookahead || !StartsWord(gap.end, end_)) {
    return nullptr;
  }
  const TTextAfter text_after =
      kAsciiRoles[static_cast<unsigned char>(*gap.end)] == TCharRole::kLower
          ? TTextAfter{TAfter::kLowercase}
          : TTextAfter{TAfter::kCapital, gap.end};
  const TKinds kinds = KindsAround(at, text_after, gap.end, TBefore::kStop, true);
  *cursor_++ = '.';
  if (Decide(kinds.before, kinds.after) == TDecision::kBreak) {
    // The sentence ends, and the next opens at the word, in the same paragraph: two letters
    // are neither a bullet nor a list marker.
    Write(line_break_.data(), line_break_.data() + line_break_.size());
    marker_dot_ = kNoOffset;
  } else if (gap.line_breaks == 0) {
    Write(at + 1, gap.end);
  } else {
    *cursor_++ = ' ';
  }
  return gap.end;
}

// CopyPlain with the first byte of the list's next marker as a stop too, and near the end of
// the window.
const char* TSentenceSegmenter::CopyPlainInList(const char* at) {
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

}  // namespace splitta::conversion::sentences
