// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The walk shared by the kernels that find the bytes to act on with vector compares, 64 bytes
// at a time, and copy the bytes between them in whole vector blocks: SSE2, AVX2 and NEON.
//
// How they encode the rule: a 64-bit mask, one bit per byte, marks every "." and "$" (and CR
// and LF where they are dropped); the bytes between marks are copied as they are, and each
// marked byte is put by the scalar kernel's rule, without branches. Counting adds the "." bytes
// to the "$" bytes whose byte before is no "$".
//
// Only kernel sources include this file, each after it defines SPLITTA_MARK_WALK_TARGET, the
// instruction set its functions are compiled for; everything here is local to that source.
// The functions take the vectors as a type TVectors with:
//   kBlock                      bytes per block: 16 or 32
//   CopyBlock(from, to)         copies one block
//   Bits64<bytes...>(from)      one bit per byte of the 64 at `from` that is one of `bytes`
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/kernel.h"
#include "conversion/scalar_kernel.h"

namespace splitta::conversion {
namespace {
namespace mark_walk {

// Input bytes looked at per step: one 64-bit mask of marks.
constexpr std::size_t kChunk = 64;
// Plain bytes copied without a loop; the copy reads and writes up to this many past the gap.
constexpr std::size_t kCopyReach = 32;
// Input bytes that must remain for a step over a whole chunk: the copy of the plain bytes after
// the chunk's last mark reads past the chunk.
constexpr std::size_t kChunkReach = kChunk + kCopyReach;

template <typename TVectors, bool kDropLineEnds>
SPLITTA_MARK_WALK_TARGET inline std::uint64_t MarkBits64(const char* from) {
  if constexpr (kDropLineEnds) {
    return TVectors::template Bits64<'.', '$', '\r', '\n'>(from);
  } else {
    return TVectors::template Bits64<'.', '$'>(from);
  }
}

// Copies `count` plain bytes in whole blocks, always at least kCopyReach bytes, so that the
// usual gaps between marks take no branch; it reads and writes up to kCopyReach bytes past them.
template <typename TVectors>
SPLITTA_MARK_WALK_TARGET inline char* CopyPlain(const char* from, std::size_t count, char* out) {
  for (std::size_t done = 0; done < kCopyReach; done += TVectors::kBlock) {
    TVectors::CopyBlock(from + done, out + done);
  }
  for (std::size_t done = kCopyReach; done < count; done += TVectors::kBlock) {
    TVectors::CopyBlock(from + done, out + done);
  }
  return out + count;
}

// Puts one marked byte by the rule without branches, which would be mispredicted on ordinary
// text: every part is stored and the output advances only past the parts that belong there.
template <bool kDropLineEnds>
SPLITTA_MARK_WALK_TARGET inline char* PutMark(char byte, char* out, TLineBreak line_break,
                                              bool& in_dollar_run) {
  const bool dropped = kDropLineEnds && IsLineEnd(byte);
  const std::size_t break_before = line_break.size * BreaksBefore(byte, in_dollar_run);
  const std::size_t break_after = line_break.size * BreaksAfter(byte);
  out[0] = line_break.first;
  out[1] = line_break.second;
  out += break_before;
  out[0] = byte;
  out += !dropped;
  out[0] = line_break.first;
  out[1] = line_break.second;
  out += break_after;
  // A dropped line end leaves the run as it was.
  in_dollar_run = dropped ? in_dollar_run : InDollarRunAfter(byte);
  return out;
}

// Splits the first `size` (at most kChunk) bytes at `in`. Reads up to kChunkReach bytes from
// `in` and writes up to kCopyReach bytes past the result.
template <typename TVectors, bool kDropLineEnds>
SPLITTA_MARK_WALK_TARGET inline char* SplitChunk(const char* in, std::size_t size, char* out,
                                                 TLineBreak line_break, bool& in_dollar_run) {
  // A local flag stays in a register across the marks.
  bool run = in_dollar_run;
  std::uint64_t marks = MarkBits64<TVectors, kDropLineEnds>(in);
  if (size < kChunk) marks &= (std::uint64_t{1} << size) - 1;
  std::size_t next = marks != 0 ? static_cast<std::size_t>(__builtin_ctzll(marks)) : size;
  out = CopyPlain<TVectors>(in, next, out);
  // A plain byte ends a run.
  run = run && next == 0;
  while (marks != 0) {
    const std::size_t at = next;
    marks &= marks - 1;
    out = PutMark<kDropLineEnds>(in[at], out, line_break, run);
    next = marks != 0 ? static_cast<std::size_t>(__builtin_ctzll(marks)) : size;
    const std::size_t gap = next - at - 1;
    out = CopyPlain<TVectors>(in + at + 1, gap, out);
    run = run && gap == 0;
  }
  in_dollar_run = run;
  return out;
}

// Splits [in, end) into `out`, which needs room for what the bytes become, and for kCopyReach
// bytes at any place the output can reach while kCopyReach or more input bytes remain. Room for
// the exact result is enough without kDropLineEnds, where every input byte is written; room
// for (1 + line_break.size) bytes per input byte always is.
template <typename TVectors, bool kDropLineEnds>
SPLITTA_MARK_WALK_TARGET char* SplitBytes(const char* in, const char* end, char* out,
                                          TLineBreak line_break, bool& in_dollar_run) {
  bool run = in_dollar_run;
  while (static_cast<std::size_t>(end - in) >= kChunkReach) {
    out = SplitChunk<TVectors, kDropLineEnds>(in, kChunk, out, line_break, run);
    in += kChunk;
  }
  // The last bytes go through local buffers with room for the whole-block reads and writes.
  const auto rest = static_cast<std::size_t>(end - in);
  if (rest != 0) {
    char rest_in[2 * kChunk] = {};
    char rest_out[kChunkReach * 3 + kCopyReach];
    std::memcpy(rest_in, in, rest);
    char* rest_end = rest_out;
    for (std::size_t at = 0; at < rest; at += kChunk) {
      rest_end = SplitChunk<TVectors, kDropLineEnds>(rest_in + at, std::min(kChunk, rest - at),
                                                     rest_end, line_break, run);
    }
    const auto made = static_cast<std::size_t>(rest_end - rest_out);
    std::memcpy(out, rest_out, made);
    out += made;
  }
  in_dollar_run = run;
  return out;
}

template <typename TVectors>
SPLITTA_MARK_WALK_TARGET char* Split(const char* in, const char* end, char* out,
                                     TLineBreak line_break, bool& in_dollar_run) {
  return SplitBytes<TVectors, false>(in, end, out, line_break, in_dollar_run);
}

template <typename TVectors>
SPLITTA_MARK_WALK_TARGET char* JoinAndSplit(const char* in, const char* end, char* out,
                                            TLineBreak line_break, bool& in_dollar_run) {
  return SplitBytes<TVectors, true>(in, end, out, line_break, in_dollar_run);
}

// The first CR or LF in [at, end), or end.
template <typename TVectors>
SPLITTA_MARK_WALK_TARGET inline const char* FindLineEnd(const char* at, const char* end) {
  for (; end - at >= 64; at += 64) {
    const std::uint64_t line_ends = TVectors::template Bits64<'\r', '\n'>(at);
    if (line_ends != 0) return at + __builtin_ctzll(line_ends);
  }
  while (at != end && !IsLineEnd(*at)) ++at;
  return at;
}

// Moves each run of bytes between line ends as one block.
template <typename TVectors>
SPLITTA_MARK_WALK_TARGET char* Join(const char* in, const char* end, char* out) {
  for (;;) {
    const char* const line_end = FindLineEnd<TVectors>(in, end);
    const auto run = static_cast<std::size_t>(line_end - in);
    // Until the first line end of an in-place join everything is already in place.
    if (out != in) std::memmove(out, in, run);
    out += run;
    if (line_end == end) return out;
    in = line_end + 1;
  }
}

template <typename TVectors>
SPLITTA_MARK_WALK_TARGET std::size_t CountLineBreaks(const char* in, const char* end) {
  std::size_t count = 0;
  // Bit 0: whether the byte before the chunk is a "$"; a first "$" gets no break.
  std::uint64_t dollar_before = 1;
  for (; end - in >= 64; in += 64) {
    const std::uint64_t dots = TVectors::template Bits64<'.'>(in);
    const std::uint64_t dollars = TVectors::template Bits64<'$'>(in);
    const std::uint64_t run_starts = dollars & ~(dollars << 1 | dollar_before);
    dollar_before = dollars >> 63;
    count +=
        static_cast<std::size_t>(__builtin_popcountll(dots) + __builtin_popcountll(run_starts));
  }
  bool in_dollar_run = dollar_before != 0;
  for (; in != end; ++in) {
    count += LineBreaksOf(*in, in_dollar_run);
    in_dollar_run = InDollarRunAfter(*in);
  }
  return count;
}

}  // namespace mark_walk
}  // namespace
}  // namespace splitta::conversion
