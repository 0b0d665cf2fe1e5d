// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The walk shared by the kernels that move bytes with table-driven shuffles (SSSE3 and AVX2):
// no branch depends on the bytes, so text dense with marks and line ends costs what plain text
// costs.
//
// How they encode the rule (kRule, a TSplitRule): joining packs each group of 8 bytes with the
// shuffle that the mask of its dropped bytes picks from shuffle_tables::kPack. Splitting works on
// joined text and gives every line break to the byte before it: a byte a break follows carries
// that break itself, and the byte before a run byte that starts a run carries that byte's break.
// The mask of those carrying bytes, 64 at a time (the bytes a break follows, the run starts
// moved down by one, and the run start that begins the next 64 bytes in the top bit), picks for
// each group of 8 the shuffle of shuffle_tables::kSpread that puts the line break behind them: the
// shuffle's source holds the group and then the line break's bytes, so that one shuffle moves both.
// A run start at the very first byte has no byte before it in the call: its break is put first.
// Counting is mark_walk's.
//
// Only kernel sources include this file, each after it defines SPLITTA_MARK_WALK_TARGET, the
// instruction set its functions are compiled for (at least SSSE3 and POPCNT); everything here is
// local to that source. TVectors gives Bits64 as mark_walk.h describes, and
//   PutSpreadPair<kBreakSize>(bytes, carriers, line_break, out)   as the function of that name
//                                                                 below does it
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/kernel.h"
#include "conversion/kernels/mark_walk.h"
#include "conversion/kernels/shuffle_tables.h"
#include "conversion/split_rule.h"

namespace splitta::conversion {
namespace {
namespace shuffle_walk {

// Joined bytes split per step: one 64-bit mask of carrying bytes.
constexpr std::size_t kChunk = 64;
// Bytes that must remain for a step over a whole chunk: the chunk, the byte after it (is it a
// run start?), and enough more that the stores of a step, which reach up to 24 bytes past its
// result, stay inside the room of the bytes still to come (each becomes at least one byte).
constexpr std::size_t kChunkReach = kChunk + 32;

SPLITTA_MARK_WALK_TARGET inline __m128i LoadGroups(const char* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

SPLITTA_MARK_WALK_TARGET inline void StoreGroups(char* to, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
}

SPLITTA_MARK_WALK_TARGET inline __m128i Pattern(const std::uint8_t* slots) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(slots));
}

// Puts the bytes of the low group of `bytes` that `line_ends` does not mark (8 bits) at `out`.
// Stores 8 bytes, no more than the group has.
SPLITTA_MARK_WALK_TARGET inline char* PutKept(__m128i bytes, unsigned line_ends, char* out) {
  const __m128i packed = _mm_shuffle_epi8(
      bytes,
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(shuffle_tables::kPack[line_ends].data())));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  return out + 8 - std::popcount(line_ends);
}

// The bytes of `bytes` that are in kBytes: 0xFF each, else 0.
template <TByteSet kBytes>
SPLITTA_MARK_WALK_TARGET inline __m128i Found(__m128i bytes) {
  __m128i found = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kBytes.bytes[0]));
  for (std::size_t k = 1; k < kBytes.size; ++k) {
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kBytes.bytes[k])));
  }
  return found;
}

// Packs 16 bytes per step; every store lies inside the bytes already read, so `out` may be
// `in` or lie before it.
template <TSplitRule kRule>
SPLITTA_MARK_WALK_TARGET char* Join(const char* in, const char* end, char* out) {
  for (; end - in >= 16; in += 16) {
    const __m128i bytes = LoadGroups(in);
    const auto line_ends = static_cast<unsigned>(_mm_movemask_epi8(Found<kRule.dropped>(bytes)));
    out = PutKept(bytes, line_ends & 0xFF, out);
    out = PutKept(_mm_unpackhi_epi64(bytes, bytes), line_ends >> 8, out);
  }
  for (; in != end; ++in) {
    if (!kRule.Drops(*in)) *out++ = *in;
  }
  return out;
}

// The line break's bytes at the start of both halves, where a spread's source holds them behind
// its group (shuffle_tables::kFirstBreakSlot and kSecondBreakSlot).
struct TGroupBreak {
  __m128i bytes;
};

SPLITTA_MARK_WALK_TARGET inline TGroupBreak GroupBreakOf(TLineBreak line_break) {
  const auto first = static_cast<unsigned char>(line_break.first);
  const auto second = static_cast<unsigned char>(line_break.second);
  return {_mm_set1_epi16(static_cast<short>(first | second << 8))};
}

// Puts the group of `source`, which holds it in its low half and the line break's bytes in its
// high one, with a line break behind each byte that `carriers` marks (8 bits). Stores 16 bytes
// per break byte, up to 8 * kBreakSize past the group's result.
template <std::size_t kBreakSize>
SPLITTA_MARK_WALK_TARGET inline char* PutSpread(__m128i source, unsigned carriers, char* out) {
  const std::uint8_t* const slots = shuffle_tables::kSpread<kBreakSize>[carriers].data();
  for (std::size_t half = 0; half < kBreakSize; ++half) {
    StoreGroups(out + 16 * half, _mm_shuffle_epi8(source, Pattern(slots + 16 * half)));
  }
  return out + 8 + kBreakSize * static_cast<std::size_t>(std::popcount(carriers));
}

// PutSpread for both groups of `bytes`, `carriers` holding 16 bits: the way of processors whose
// shuffles are 16 bytes wide.
template <std::size_t kBreakSize>
SPLITTA_MARK_WALK_TARGET inline char* PutSpreadPair(__m128i bytes, unsigned carriers,
                                                    const TGroupBreak& line_break, char* out) {
  out = PutSpread<kBreakSize>(_mm_unpacklo_epi64(bytes, line_break.bytes), carriers & 0xFF, out);
  return PutSpread<kBreakSize>(_mm_unpackhi_epi64(bytes, line_break.bytes), carriers >> 8, out);
}

// A chunk in which a byte a break follows comes right before a run byte that starts a run has a
// byte that carries two line breaks, more than a spread pattern puts: rare in text, so it is put
// byte by byte.
SPLITTA_MARK_WALK_TARGET inline char* PutTwoBreakChunk(const char* in, std::uint64_t afters,
                                                       std::uint64_t run_carriers,
                                                       TLineBreak line_break, char* out) {
  char bytes[kChunk];
  std::memcpy(bytes, in, kChunk);
  for (std::size_t at = 0; at < kChunk; ++at) {
    *out++ = bytes[at];
    for (const std::uint64_t carriers : {afters, run_carriers}) {
      if (((carriers >> at) & 1) == 0) continue;
      out[0] = line_break.first;
      out[1] = line_break.second;
      out += line_break.size;
    }
  }
  return out;
}

// Splits the kChunk joined bytes at `in`, reading the byte after them too. `run_byte_before` says
// whether the byte before them is a run byte (or there is none) and becomes whether their last
// one is.
template <typename TVectors, TSplitRule kRule, std::size_t kBreakSize>
SPLITTA_MARK_WALK_TARGET inline char* SplitChunk(const char* in, char* out,
                                                 TLineBreak line_break_bytes,
                                                 const TGroupBreak& line_break,
                                                 std::uint64_t& run_byte_before) {
  // Everything is read before anything is stored: joined text may lie just behind the room.
  const __m128i groups[4] = {LoadGroups(in), LoadGroups(in + 16), LoadGroups(in + 32),
                             LoadGroups(in + 48)};
  const std::uint64_t afters = TVectors::template Bits64<kRule.breaks_after>(in);
  const std::uint64_t run_bytes = TVectors::template Bits64<kRule.RunByteSet()>(in);
  const std::uint64_t run_starts = RunStarts(run_bytes, run_byte_before);
  run_byte_before = run_bytes >> 63;
  const std::uint64_t next_run_start =
      std::uint64_t{in[kChunk] == kRule.run_byte} & ~run_byte_before;
  const std::uint64_t run_carriers = run_starts >> 1 | next_run_start << 63;
  if ((afters & run_carriers) != 0) [[unlikely]] {
    return PutTwoBreakChunk(in, afters, run_carriers, line_break_bytes, out);
  }
  const std::uint64_t carriers = afters | run_carriers;
  // Text with few marks has whole chunks without one: stored as they are, without the spreads.
  if (carriers == 0) {
    for (std::size_t pair = 0; pair < 4; ++pair) StoreGroups(out + 16 * pair, groups[pair]);
    return out + kChunk;
  }
  for (std::size_t pair = 0; pair < 4; ++pair) {
    const auto pair_carriers = static_cast<unsigned>(carriers >> (16 * pair)) & 0xFFFF;
    out =
        TVectors::template PutSpreadPair<kBreakSize>(groups[pair], pair_carriers, line_break, out);
  }
  return out;
}

// Splits joined text handed over in pieces, as one text: whole chunks as soon as the bytes
// after them are known, the last bytes when the text ends.
template <typename TVectors, TSplitRule kRule, std::size_t kBreakSize>
class TSplitter {
 public:
  SPLITTA_MARK_WALK_TARGET TSplitter(TLineBreak line_break, bool in_dollar_run)
      : line_break_(line_break),
        group_break_(GroupBreakOf(line_break)),
        run_byte_before_(in_dollar_run ? 1 : 0) {}

  // Splits the whole chunks of [in, end) that have kChunkReach bytes from their start to `end`
  // and returns where the bytes it left begin.
  SPLITTA_MARK_WALK_TARGET const char* SplitChunks(const char* in, const char* end, char*& out) {
    PutFirstBreak(in, end, out);
    while (static_cast<std::size_t>(end - in) >= kChunkReach) {
      out = SplitChunk<TVectors, kRule, kBreakSize>(in, out, line_break_, group_break_,
                                                    run_byte_before_);
      in += kChunk;
    }
    return in;
  }

  // Splits [in, end), the end of the text: through local buffers, padded with zero bytes, which
  // are never marks and each become one byte at the end of the result, where they are cut off.
  SPLITTA_MARK_WALK_TARGET char* SplitEnd(const char* in, const char* end, char* out) {
    in = SplitChunks(in, end, out);
    const auto rest = static_cast<std::size_t>(end - in);
    if (rest == 0) return out;
    char rest_in[2 * kChunk + 1] = {};
    char rest_out[2 * kChunk * (1 + kBreakSize) + 8 * kBreakSize];
    std::memcpy(rest_in, in, rest);
    char* rest_end = rest_out;
    std::size_t padded = 0;
    for (; padded < rest; padded += kChunk) {
      rest_end = SplitChunk<TVectors, kRule, kBreakSize>(rest_in + padded, rest_end, line_break_,
                                                         group_break_, run_byte_before_);
    }
    // The padding ends any run; the text's own last byte says whether one goes on.
    run_byte_before_ = kRule.InRunAfter(in[rest - 1]) ? 1 : 0;
    const auto made = static_cast<std::size_t>(rest_end - rest_out) - (padded - rest);
    std::memcpy(out, rest_out, made);
    return out + made;
  }

  bool InDollarRun() const { return run_byte_before_ != 0; }

 private:
  // A run byte that starts a run at the first byte of the text has no byte before it to carry
  // its line break: the break goes first.
  SPLITTA_MARK_WALK_TARGET void PutFirstBreak(const char* in, const char* end, char*& out) {
    if (!first_byte_due_ || in == end) return;
    first_byte_due_ = false;
    if (!kRule.BreaksBefore(*in, run_byte_before_ != 0)) return;
    out[0] = line_break_.first;
    if (kBreakSize == 2) out[1] = line_break_.second;
    out += kBreakSize;
  }

  const TLineBreak line_break_;
  const TGroupBreak group_break_;
  std::uint64_t run_byte_before_;
  bool first_byte_due_ = true;
};

template <typename TVectors, TSplitRule kRule, std::size_t kBreakSize>
SPLITTA_MARK_WALK_TARGET char* SplitBytes(const char* in, const char* end, char* out,
                                          TLineBreak line_break, bool& in_dollar_run) {
  TSplitter<TVectors, kRule, kBreakSize> splitter(line_break, in_dollar_run);
  out = splitter.SplitEnd(in, end, out);
  in_dollar_run = splitter.InDollarRun();
  return out;
}

template <typename TVectors, TSplitRule kRule>
SPLITTA_MARK_WALK_TARGET char* Split(const char* in, const char* end, char* out,
                                     TLineBreak line_break, bool& in_dollar_run) {
  return line_break.size == 1
             ? SplitBytes<TVectors, kRule, 1>(in, end, out, line_break, in_dollar_run)
             : SplitBytes<TVectors, kRule, 2>(in, end, out, line_break, in_dollar_run);
}

// Input bytes joined at a time into a local buffer that stays in the fastest cache, and split
// from there before the next are joined.
constexpr std::size_t kJoinPiece = std::size_t{16} << 10;

// The bytes a piece leaves to the next, fewer than kChunkReach, are moved to the front of the
// buffer, and the next piece is joined behind them.
template <typename TVectors, TSplitRule kRule, std::size_t kBreakSize>
SPLITTA_MARK_WALK_TARGET char* JoinAndSplitBytes(const char* in, const char* end, char* out,
                                                 TLineBreak line_break, bool& in_dollar_run) {
  TSplitter<TVectors, kRule, kBreakSize> splitter(line_break, in_dollar_run);
  char joined[kChunkReach + kJoinPiece];
  std::size_t left = 0;
  while (in != end) {
    const std::size_t piece = std::min(kJoinPiece, static_cast<std::size_t>(end - in));
    const char* const joined_end = Join<kRule>(in, in + piece, joined + left);
    in += piece;
    const char* const split_end = splitter.SplitChunks(joined, joined_end, out);
    left = static_cast<std::size_t>(joined_end - split_end);
    std::memmove(joined, split_end, left);
  }
  out = splitter.SplitEnd(joined, joined + left, out);
  in_dollar_run = splitter.InDollarRun();
  return out;
}

template <typename TVectors, TSplitRule kRule>
SPLITTA_MARK_WALK_TARGET char* JoinAndSplit(const char* in, const char* end, char* out,
                                            TLineBreak line_break, bool& in_dollar_run) {
  return line_break.size == 1
             ? JoinAndSplitBytes<TVectors, kRule, 1>(in, end, out, line_break, in_dollar_run)
             : JoinAndSplitBytes<TVectors, kRule, 2>(in, end, out, line_break, in_dollar_run);
}

}  // namespace shuffle_walk
}  // namespace
}  // namespace splitta::conversion
