#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <string_view>

#include "conversion/line_end_style.h"

// The byte loop shared by SplitAtDots and TDotSplitStream. The two marks are one-byte
// characters that never occur inside a longer one, so splitting needs no character division:
// it walks bytes, copying runs of ordinary bytes 16 at a time.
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

inline char* PutLineBreak(char* out, TLineBreak line_break) {
  out[0] = line_break.first;
  if (line_break.size == 2) out[1] = line_break.second;
  return out + line_break.size;
}

template <bool kDropLineEnds>
inline char* PutByte(char byte, char* out, TLineBreak line_break, bool& in_dollar_run) {
  if (byte == '.') {
    *out++ = '.';
    out = PutLineBreak(out, line_break);
    in_dollar_run = false;
  } else if (byte == '$') {
    if (!in_dollar_run) out = PutLineBreak(out, line_break);
    *out++ = '$';
    in_dollar_run = true;
  } else if (!kDropLineEnds || (byte != '\r' && byte != '\n')) {
    *out++ = byte;
    in_dollar_run = false;
  }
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
// `out` must have room for what the bytes become, and for 16 bytes at any place the output
// can reach while 16 or more input bytes remain: whole blocks are stored before their marks
// are looked at. Room for the exact result, or for (1 + line_break.size) bytes per input
// byte, is always enough.
template <bool kDropLineEnds>
char* SplitBytes(const char* in, const char* end, char* out, TLineBreak line_break,
                 bool& in_dollar_run) {
  bool run = in_dollar_run;
  const __m128i dot = _mm_set1_epi8('.');
  const __m128i dollar = _mm_set1_epi8('$');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - in >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(block, dot), _mm_cmpeq_epi8(block, dollar));
    if constexpr (kDropLineEnds) {
      special =
          _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
    }
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask == 0) {
      in += 16;
      out += 16;
      run = false;
      continue;
    }
    // The ordinary bytes before the first special one are already in place.
    const auto plain = static_cast<unsigned>(__builtin_ctz(mask));
    if (plain != 0) {
      in += plain;
      out += plain;
      run = false;
    }
    out = split_kernel_detail::PutByte<kDropLineEnds>(*in++, out, line_break, run);
  }
  while (in != end) out = split_kernel_detail::PutByte<kDropLineEnds>(*in++, out, line_break, run);
  in_dollar_run = run;
  return out;
}

}  // namespace splitta::conversion
