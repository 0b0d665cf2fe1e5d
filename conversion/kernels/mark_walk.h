// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The walk shared by the kernels that find the bytes to act on with vector compares, 64 bytes
// at a time, and copy the bytes between them in whole vector blocks: SSE2 and NEON. The SSSE3
// and AVX2 kernels count line breaks with it; the scalar kernel joins and counts with it, on
// masks of its own, and puts its last bytes as it does.
//
// How they encode the rule (kRule, a TSplitRule): 64-bit masks, one bit per byte, of the bytes
// a break follows, the run bytes and (where they are dropped) the dropped bytes of 64 input
// bytes. The run bytes that start a run come from one addition over the masks (RunBreaks), which
// carries the rule's InRunAfter across run bytes and dropped bytes. Every byte a break follows
// and every run byte that starts a run is a mark, and so is every dropped byte; the bytes between
// marks are copied as they are, and each mark is put without branches: its byte with a line
// break after it, a line break and the run byte, or nothing. Counting adds the bytes a break
// follows to the run starts (RunStarts).
//
// Only kernel sources include this file, each after it defines SPLITTA_MARK_WALK_TARGET, the
// instruction set its functions are compiled for; everything here is local to that source.
// The functions take the vectors as a type TVectors with (CountLineBreaks needs only Bits64):
//   kBlock                      bytes per block: 16 or 32
//   CopyBlock(from, to)         copies one block
//   Bits64<kBytes>(from)        one bit per byte of the 64 at `from` that is in the TByteSet
//                               kBytes
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"

namespace splitta::conversion {
namespace {
namespace mark_walk {

// Input bytes looked at per step: one 64-bit mask of marks.
constexpr std::size_t kChunk = 64;
// Plain bytes copied without a loop, a whole chunk, so that no gap inside a chunk needs a branch;
// the copy reads and writes up to this many bytes past the gap.
constexpr std::size_t kCopyReach = kChunk;
// Input bytes that must remain for a step over a whole chunk: the copy of the plain bytes after
// the chunk's last mark reads past the chunk.
constexpr std::size_t kChunkReach = kChunk + kCopyReach;

// The masks of one chunk that the rule acts on.
struct TChunkMasks {
  std::uint64_t afters;     // the bytes a line break follows
  std::uint64_t run_bytes;  // the run bytes
  // The dropped bytes where they are dropped, else none.
  std::uint64_t line_ends;
};

template <typename TVectors, TSplitRule kRule, bool kDropLineEnds>
SPLITTA_MARK_WALK_TARGET inline TChunkMasks ChunkMasks(const char* from) {
  std::uint64_t line_ends = 0;
  if constexpr (kDropLineEnds) line_ends = TVectors::template Bits64<kRule.dropped>(from);
  return {TVectors::template Bits64<kRule.breaks_after>(from),
          TVectors::template Bits64<kRule.RunByteSet()>(from), line_ends};
}

// Copies kCopyReach bytes, of which the caller keeps the plain bytes of one gap.
template <typename TVectors>
SPLITTA_MARK_WALK_TARGET inline void CopyReach(const char* from, char* out) {
  for (std::size_t done = 0; done < kCopyReach; done += TVectors::kBlock) {
    TVectors::CopyBlock(from + done, out + done);
  }
}

// The run bytes of a chunk that get a line break before them, and whether a run goes on after
// the chunk, found for all bytes at once. Whether a run goes on before a byte follows the rule's
// recurrence: after a run byte it does, after a dropped byte it is as before that byte, after
// any other byte it is not. That is the carry of the sum (line ends | run bytes) + run bytes +
// run: a run byte's bit makes a carry, a line end bit passes one on, any other bit ends it.
struct TRunBreaks {
  std::uint64_t run_starts;
  bool run_after;
};

SPLITTA_MARK_WALK_TARGET inline TRunBreaks RunBreaks(const TChunkMasks& masks, std::size_t size,
                                                     bool run) {
  const std::uint64_t passing = masks.line_ends | masks.run_bytes;
  std::uint64_t sum = 0;
  const bool first_carry = __builtin_add_overflow(passing, masks.run_bytes, &sum);
  const bool second_carry = __builtin_add_overflow(sum, std::uint64_t{run}, &sum);
  // Bit k: whether a run goes on before byte k.
  const std::uint64_t run_before = sum ^ passing ^ masks.run_bytes;
  const bool run_after =
      size == kChunk ? first_carry || second_carry : ((run_before >> size) & 1) != 0;
  return {masks.run_bytes & ~run_before, run_after};
}

// The piece of a byte a line break follows, `breaks` with that byte in its low 8 bits: with only
// one such byte in the rule, that byte; else the byte read at `at`.
template <TSplitRule kRule>
SPLITTA_MARK_WALK_TARGET inline std::uint32_t AfterPiece(std::uint32_t breaks, const char* at) {
  if constexpr (kRule.breaks_after.size == 1) {
    return breaks | static_cast<unsigned char>(kRule.breaks_after.bytes[0]);
  } else {
    return breaks | static_cast<unsigned char>(*at);
  }
}

// Splits the first `size` (at most kChunk) bytes at `in`. Reads up to kChunkReach bytes from
// `in` and writes up to kCopyReach bytes past the result.
//
// Each marked byte becomes one of three pieces, put by one store without a branch: the byte and
// a line break, a line break and the run byte, or nothing for a dropped byte. A run byte that
// goes on a run is no mark and is copied as a plain byte.
template <typename TVectors, TSplitRule kRule, bool kDropLineEnds>
SPLITTA_MARK_WALK_TARGET inline char* SplitChunk(const char* in, std::size_t size, char* out,
                                                 TLineBreak line_break, bool& in_dollar_run) {
  TChunkMasks masks = ChunkMasks<TVectors, kRule, kDropLineEnds>(in);
  // A bit past the last byte, where the walk stops; none for a whole chunk, whose mask is full.
  std::uint64_t stop = 0;
  if (size < kChunk) {
    const std::uint64_t inside = (std::uint64_t{1} << size) - 1;
    masks = {masks.afters & inside, masks.run_bytes & inside, masks.line_ends & inside};
    stop = std::uint64_t{1} << size;
  }
  const TRunBreaks run_breaks = RunBreaks(masks, size, in_dollar_run);
  in_dollar_run = run_breaks.run_after;

  const std::uint32_t first = static_cast<unsigned char>(line_break.first);
  const std::uint32_t second = static_cast<unsigned char>(line_break.second);
  const std::uint32_t after_breaks = first << 8 | second << 16;
  const std::uint32_t before_run = first | second << 8 |
                                   std::uint32_t{static_cast<unsigned char>(kRule.run_byte)}
                                       << (8 * line_break.size);
  const std::size_t piece = 1 + line_break.size;

  std::uint64_t marks = masks.afters | run_breaks.run_starts | masks.line_ends;
  auto next = static_cast<std::size_t>(std::countr_zero(marks | stop));
  CopyReach<TVectors>(in, out);
  out += next;
  while (marks != 0) {
    const std::size_t at = next;
    marks &= marks - 1;
    next = static_cast<std::size_t>(std::countr_zero(marks | stop));
    const std::uint32_t bytes =
        ((masks.afters >> at) & 1) != 0 ? AfterPiece<kRule>(after_breaks, in + at) : before_run;
    std::memcpy(out, &bytes, sizeof bytes);
    out += ((masks.line_ends >> at) & 1) != 0 ? 0 : piece;
    CopyReach<TVectors>(in + at + 1, out);
    out += next - at - 1;
  }
  return out;
}

// Splits the last `rest` bytes of a text, fewer than kChunkReach, through local buffers with room
// for the whole-chunk reads and writes: `split_chunk(in, size, out)` splits up to kChunk bytes
// and returns the end of its output, as SplitChunk does.
template <typename TSplitChunk>
SPLITTA_MARK_WALK_TARGET inline char* SplitRest(const char* in, std::size_t rest, char* out,
                                                const TSplitChunk& split_chunk) {
  if (rest == 0) return out;
  char rest_in[kChunkReach + kChunk] = {};
  char rest_out[kChunkReach * 3 + kCopyReach];
  std::memcpy(rest_in, in, rest);
  char* rest_end = rest_out;
  for (std::size_t at = 0; at < rest; at += kChunk) {
    rest_end = split_chunk(rest_in + at, std::min(kChunk, rest - at), rest_end);
  }
  const auto made = static_cast<std::size_t>(rest_end - rest_out);
  std::memcpy(out, rest_out, made);
  return out + made;
}

// Splits [in, end) into `out`, which needs room for what the bytes become, and for kCopyReach
// bytes at any place the output can reach while kChunkReach or more input bytes remain. Room
// for the exact result is enough without kDropLineEnds, where every input byte is written; room
// for (1 + line_break.size) bytes per input byte always is.
template <typename TVectors, TSplitRule kRule, bool kDropLineEnds>
SPLITTA_MARK_WALK_TARGET char* SplitBytes(const char* in, const char* end, char* out,
                                          TLineBreak line_break, bool& in_dollar_run) {
  bool run = in_dollar_run;
  while (static_cast<std::size_t>(end - in) >= kChunkReach) {
    out = SplitChunk<TVectors, kRule, kDropLineEnds>(in, kChunk, out, line_break, run);
    in += kChunk;
  }
  out = SplitRest(in, static_cast<std::size_t>(end - in), out,
                  [&](const char* chunk, std::size_t size, char* chunk_out) {
                    return SplitChunk<TVectors, kRule, kDropLineEnds>(chunk, size, chunk_out,
                                                                      line_break, run);
                  });
  in_dollar_run = run;
  return out;
}

template <typename TVectors, TSplitRule kRule>
SPLITTA_MARK_WALK_TARGET char* Split(const char* in, const char* end, char* out,
                                     TLineBreak line_break, bool& in_dollar_run) {
  return SplitBytes<TVectors, kRule, false>(in, end, out, line_break, in_dollar_run);
}

template <typename TVectors, TSplitRule kRule>
SPLITTA_MARK_WALK_TARGET char* JoinAndSplit(const char* in, const char* end, char* out,
                                            TLineBreak line_break, bool& in_dollar_run) {
  return SplitBytes<TVectors, kRule, true>(in, end, out, line_break, in_dollar_run);
}

// Joins 64 bytes at a time: the bytes between the runs of line ends are gathered in a local
// buffer as SplitChunk copies them, whole chunks and all, and the buffer goes out as one chunk.
// That writes only where the chunk's own bytes were, so `out` may be `in` or lie before it.
template <typename TVectors, TSplitRule kRule>
SPLITTA_MARK_WALK_TARGET char* Join(const char* in, const char* end, char* out) {
  while (static_cast<std::size_t>(end - in) >= kChunkReach) {
    const std::uint64_t line_ends = TVectors::template Bits64<kRule.dropped>(in);
    // Each run of line ends is one mark, at its first byte.
    std::uint64_t marks = line_ends & ~(line_ends << 1);
    alignas(64) char gathered[kChunk + kCopyReach];
    auto next = static_cast<std::size_t>(std::countr_zero(marks));
    CopyReach<TVectors>(in, gathered);
    char* put = gathered + next;
    while (marks != 0) {
      const std::size_t at = next;
      marks &= marks - 1;
      next = static_cast<std::size_t>(std::countr_zero(marks));
      const auto run = static_cast<std::size_t>(std::countr_one(line_ends >> at));
      CopyReach<TVectors>(in + at + run, put);
      put += next - at - run;
    }
    CopyReach<TVectors>(gathered, out);
    out += put - gathered;
    in += kChunk;
  }
  for (; in != end; ++in) {
    if (!kRule.Drops(*in)) *out++ = *in;
  }
  return out;
}

template <typename TVectors, TSplitRule kRule>
SPLITTA_MARK_WALK_TARGET std::size_t CountLineBreaks(const char* in, const char* end) {
  std::size_t count = 0;
  // Bit 0: whether the byte before the chunk is a run byte; a first one gets no break.
  std::uint64_t run_byte_before = 1;
  for (; end - in >= 64; in += 64) {
    const std::uint64_t afters = TVectors::template Bits64<kRule.breaks_after>(in);
    const std::uint64_t run_bytes = TVectors::template Bits64<kRule.RunByteSet()>(in);
    const std::uint64_t run_starts = RunStarts(run_bytes, run_byte_before);
    run_byte_before = run_bytes >> 63;
    count +=
        static_cast<std::size_t>(__builtin_popcountll(afters) + __builtin_popcountll(run_starts));
  }
  bool in_run = run_byte_before != 0;
  for (; in != end; ++in) {
    count += kRule.LineBreaksOf(*in, in_run);
    in_run = kRule.InRunAfter(*in);
  }
  return count;
}

}  // namespace mark_walk
}  // namespace
}  // namespace splitta::conversion
