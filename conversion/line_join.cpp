#include "conversion/line_join.h"

#include <cstring>

#include "conversion/wide_kernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace splitta::conversion {
namespace {

bool IsLineBreak(char byte) { return byte == '\r' || byte == '\n'; }

#if defined(__SSE2__)
// Bit i is set when byte i of the 16 at `at` is CR or LF.
unsigned LineBreakMask(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
  return static_cast<unsigned>(_mm_movemask_epi8(breaks));
}
#endif

// The first CR or LF in [at, end), or end.
const char* FindLineBreak(const char* at, const char* end) {
#if defined(__SSE2__)
  // 64 bytes per step for the long runs of ordinary text, then 16, then single bytes.
  while (end - at >= 64) {
    const unsigned mask0 = LineBreakMask(at);
    const unsigned mask1 = LineBreakMask(at + 16);
    const unsigned mask2 = LineBreakMask(at + 32);
    const unsigned mask3 = LineBreakMask(at + 48);
    if ((mask0 | mask1 | mask2 | mask3) != 0) {
      const unsigned long long mask = mask0 | (mask1 << 16) |
                                      (static_cast<unsigned long long>(mask2) << 32) |
                                      (static_cast<unsigned long long>(mask3) << 48);
      return at + __builtin_ctzll(mask);
    }
    at += 64;
  }
  while (end - at >= 16) {
    const unsigned mask = LineBreakMask(at);
    if (mask != 0) return at + __builtin_ctz(mask);
    at += 16;
  }
#endif
  while (at != end && !IsLineBreak(*at)) ++at;
  return at;
}

}  // namespace

std::size_t DropLineBreaks(char* data, std::size_t size) noexcept {
  if (WideKernelEnabled()) {
    return static_cast<std::size_t>(DropLineBreaksWide(data, data + size, data) - data);
  }
  const char* const end = data + size;
  const char* in = data;
  char* out = data;
  for (;;) {
    const char* line_break = FindLineBreak(in, end);
    const auto run = static_cast<std::size_t>(line_break - in);
    // Until the first line break everything is already in place.
    if (out != in) std::memmove(out, in, run);
    out += run;
    if (line_break == end) break;
    in = line_break + 1;
  }
  return static_cast<std::size_t>(out - data);
}

}  // namespace splitta::conversion
