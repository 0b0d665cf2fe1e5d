#include "conversion/split_kernel.h"

namespace splitta::conversion {

std::size_t CountLineBreaks(std::string_view text) {
  if (text.empty()) return 0;
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::size_t count = bytes[0] == '.' ? 1 : 0;  // a "$" as first byte gets no break

  // From byte 1 on, every byte has one before it to look at.
  std::size_t i = 1;
  const __m128i dot = _mm_set1_epi8('.');
  const __m128i dollar = _mm_set1_epi8('$');
  while (i + 16 <= size) {
    // Each byte lane gains at most 1 per block, so 255 blocks cannot overflow it.
    __m128i lanes = _mm_setzero_si128();
    for (int blocks = 0; blocks < 255 && i + 16 <= size; ++blocks, i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 1));
      const __m128i run_start =
          _mm_andnot_si128(_mm_cmpeq_epi8(before, dollar), _mm_cmpeq_epi8(block, dollar));
      lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(block, dot), run_start));
    }
    const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
  }
  for (; i < size; ++i) {
    if (bytes[i] == '.' || (bytes[i] == '$' && bytes[i - 1] != '$')) ++count;
  }
  return count;
}

}  // namespace splitta::conversion
