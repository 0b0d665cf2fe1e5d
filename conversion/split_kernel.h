#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/line_end_style.h"

// The byte loop shared by SplitAtDots and TDotSplitStream. The two marks are one-byte
// characters that never occur inside a longer one, so splitting needs no character division:
// it walks bytes, 64 at a time, and copies the ordinary ones in 16-byte blocks.
namespace splitta::conversion {

// A line break in a form the kernel writes without a loop.
struct TLineBreak {
  char first = '\n';
  char second = '\0';
  std::size_t size = 1;  // 1 or 2
};

constexpr TLineBreak LineBreakBytes(TLineEndStyle style) {
  const std::string_view bytes = LineBreakOf(style);
  return {bytes[0], bytes.size() > 1 ? bytes[1] : '\0', bytes.size()};
}

// The number of line breaks `text` gets: one per "." and one per "$" that is neither its first
// byte nor directly behind another "$".
std::size_t CountLineBreaks(std::string_view text);

namespace split_kernel_detail {

// Input bytes looked at per step: one 64-bit mask of marks.
constexpr std::size_t kChunk = 64;
// Plain bytes copied without a loop; the copy reads and writes up to this many past the gap.
constexpr std::size_t kCopyReach = 32;
// Input bytes that must remain for a step over a whole chunk: the copy of the plain bytes after
// the chunk's last mark reads past the chunk.
constexpr std::size_t kChunkReach = kChunk + kCopyReach;

inline __m128i Load16(const char* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

inline void Store16(char* to, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
}

// One bit per byte of the 16 at `from` that needs more than a copy.
template <bool kDropLineEnds>
inline std::uint64_t MarkBits16(const char* from) {
  const __m128i block = Load16(from);
  __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('.')),
                               _mm_cmpeq_epi8(block, _mm_set1_epi8('$')));
  if constexpr (kDropLineEnds) {
    marks = _mm_or_si128(marks, _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                             _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
  }
  return static_cast<std::uint16_t>(_mm_movemask_epi8(marks));
}

template <bool kDropLineEnds>
inline std::uint64_t MarkBits64(const char* from) {
  return MarkBits16<kDropLineEnds>(from) | MarkBits16<kDropLineEnds>(from + 16) << 16 |
         MarkBits16<kDropLineEnds>(from + 32) << 32 | MarkBits16<kDropLineEnds>(from + 48) << 48;
}

// Copies `count` plain bytes in whole 16-byte blocks, always at least kCopyReach bytes, so that
// the usual gaps between marks take no branch; it reads and writes up to kCopyReach bytes past
// them.
inline char* CopyPlain(const char* from, std::size_t count, char* out) {
  Store16(out, Load16(from));
  Store16(out + 16, Load16(from + 16));
  for (std::size_t done = kCopyReach; done < count; done += 16) {
    Store16(out + done, Load16(from + done));
  }
  return out + count;
}

// Writes one mark without branches, which would be mispredicted on ordinary text: every part is
// stored and the output advances only past the parts that belong there.
template <bool kDropLineEnds>
inline char* PutMark(char byte, char* out, TLineBreak line_break, bool& in_dollar_run) {
  const bool dollar = byte == '$';
  const bool line_end = kDropLineEnds && (byte == '\r' || byte == '\n');
  const std::size_t break_before = line_break.size * (dollar && !in_dollar_run);
  const std::size_t break_after = line_break.size * (byte == '.');
  out[0] = line_break.first;
  out[1] = line_break.second;
  out += break_before;
  out[0] = byte;
  out += !line_end;
  out[0] = line_break.first;
  out[1] = line_break.second;
  out += break_after;
  // A dropped line end leaves a run of "$" going on.
  in_dollar_run = dollar || (in_dollar_run && line_end);
  return out;
}

// Splits the first `size` (at most kChunk) bytes at `in`. Reads up to kChunkReach bytes from
// `in` and writes up to kCopyReach bytes past the result.
template <bool kDropLineEnds>
inline char* SplitChunk(const char* in, std::size_t size, char* out, TLineBreak line_break,
                        bool& in_dollar_run) {
  // A local flag stays in a register across the marks.
  bool run = in_dollar_run;
  std::uint64_t marks = MarkBits64<kDropLineEnds>(in);
  if (size < kChunk) marks &= (std::uint64_t{1} << size) - 1;
  std::size_t next = marks != 0 ? static_cast<std::size_t>(__builtin_ctzll(marks)) : size;
  out = CopyPlain(in, next, out);
  run = run && next == 0;
  while (marks != 0) {
    const std::size_t at = next;
    marks &= marks - 1;
    out = PutMark<kDropLineEnds>(in[at], out, line_break, run);
    next = marks != 0 ? static_cast<std::size_t>(__builtin_ctzll(marks)) : size;
    const std::size_t gap = next - at - 1;
    out = CopyPlain(in + at + 1, gap, out);
    run = run && gap == 0;
  }
  in_dollar_run = run;
  return out;
}

}  // namespace split_kernel_detail

// Splits the bytes [in, end) into `out` and returns the end of what it wrote. With
// kDropLineEnds, CR and LF bytes are dropped first, as if they had never been there.
//
// `in_dollar_run` says whether a "$" read now continues a run of "$" and so gets no line
// break; it is true before the first byte of a text, whose "$" gets none either, and carries
// the state from one piece of a text to the next.
//
// `out` must have room for what the bytes become, and for 32 bytes at any place the output
// can reach while 32 or more input bytes remain: blocks are stored whole. Room for
// (1 + line_break.size) bytes per input byte is always enough; without kDropLineEnds, where
// every input byte is written, so is room for the exact result.
template <bool kDropLineEnds>
char* SplitBytes(const char* in, const char* end, char* out, TLineBreak line_break,
                 bool& in_dollar_run) {
  using split_kernel_detail::kChunk;
  using split_kernel_detail::kChunkReach;
  bool run = in_dollar_run;
  while (static_cast<std::size_t>(end - in) >= kChunkReach) {
    out = split_kernel_detail::SplitChunk<kDropLineEnds>(in, kChunk, out, line_break, run);
    in += kChunk;
  }
  // The last bytes go through local buffers with room for the whole-block reads and writes.
  const auto rest = static_cast<std::size_t>(end - in);
  if (rest != 0) {
    char rest_in[2 * kChunk] = {};
    char rest_out[kChunkReach * 3 + split_kernel_detail::kCopyReach];
    std::memcpy(rest_in, in, rest);
    char* rest_end = rest_out;
    for (std::size_t at = 0; at < rest; at += kChunk) {
      rest_end = split_kernel_detail::SplitChunk<kDropLineEnds>(
          rest_in + at, std::min(kChunk, rest - at), rest_end, line_break, run);
    }
    const auto made = static_cast<std::size_t>(rest_end - rest_out);
    std::memcpy(out, rest_out, made);
    out += made;
  }
  in_dollar_run = run;
  return out;
}

}  // namespace splitta::conversion
