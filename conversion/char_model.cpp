#include "conversion/char_model.h"

#include <emmintrin.h>

// Counting rests on one property of the division: every byte that is not a continuation byte
// begins a character, and a continuation byte belongs to an earlier character only as a tail
// byte of a complete lead. So a text has as many characters as bytes, less the tail bytes of
// its complete leads, and the tail bytes a lead takes depend only on the lead and the three
// bytes behind it. That makes the count a sum over bytes, which SSE2 takes 16 at a time.
namespace splitta::conversion {
namespace {

// A lead's length depends on this many bytes behind it.
constexpr std::size_t kLookAhead = 3;
constexpr std::size_t kBlock = 64;

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Tail bytes that a lead wants: 1 to 3, or 0 for a byte that is no lead.
std::size_t WantedTail(unsigned char byte) {
  if (byte < 0xC0 || byte >= 0xF8) return 0;
  if (byte < 0xE0) return 1;
  return byte < 0xF0 ? 2 : 3;
}

__m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// For each of the 16 bytes at `p`: the tail bytes it takes if it is a complete lead (1 to 3),
// else 0. Reads p[0] to p[18]. Bytes are compared as signed values: 0x80 is -128, 0xC0 is -64.
__m128i TailCounts16(const unsigned char* p) {
  const __m128i lead = Load(p);
  const __m128i continuation_limit = _mm_set1_epi8(-64);
  const __m128i c1 = _mm_cmplt_epi8(Load(p + 1), continuation_limit);
  const __m128i c12 = _mm_and_si128(c1, _mm_cmplt_epi8(Load(p + 2), continuation_limit));
  const __m128i c123 = _mm_and_si128(c12, _mm_cmplt_epi8(Load(p + 3), continuation_limit));

  const __m128i from_c0 = _mm_cmpgt_epi8(lead, _mm_set1_epi8(-65));
  const __m128i from_e0 = _mm_cmpgt_epi8(lead, _mm_set1_epi8(-33));
  const __m128i from_f0 = _mm_cmpgt_epi8(lead, _mm_set1_epi8(-17));
  const __m128i below_f8 = _mm_cmplt_epi8(lead, _mm_set1_epi8(-8));

  const __m128i two = _mm_and_si128(_mm_andnot_si128(from_e0, from_c0), c1);
  const __m128i three = _mm_and_si128(_mm_andnot_si128(from_f0, from_e0), c12);
  const __m128i four = _mm_and_si128(_mm_and_si128(from_f0, below_f8), c123);
  return _mm_or_si128(
      _mm_or_si128(_mm_and_si128(two, _mm_set1_epi8(1)), _mm_and_si128(three, _mm_set1_epi8(2))),
      _mm_and_si128(four, _mm_set1_epi8(3)));
}

// Tail bytes that the complete leads among the kBlock bytes at `p` take, including tail bytes
// past the block end. Reads kBlock + kLookAhead bytes.
std::size_t TailsInBlock(const unsigned char* p) {
  const __m128i v0 = Load(p);
  const __m128i v1 = Load(p + 16);
  const __m128i v2 = Load(p + 32);
  const __m128i v3 = Load(p + 48);
  const __m128i any = _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3));
  if (_mm_movemask_epi8(any) == 0) return 0;  // ASCII only: no leads

  // At most 4 x 3 per byte lane, so the byte sums cannot overflow.
  const __m128i sum = _mm_add_epi8(_mm_add_epi8(TailCounts16(p), TailCounts16(p + 16)),
                                   _mm_add_epi8(TailCounts16(p + 32), TailCounts16(p + 48)));
  const __m128i halves = _mm_sad_epu8(sum, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(halves) +
                                  _mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
}

// Bytes at and after `end` that belong to the character begun in the three bytes before it.
std::size_t TailPast(std::string_view text, std::size_t end) {
  for (std::size_t back = 1; back <= kLookAhead; ++back) {
    if (!IsContinuation(Bytes(text)[end - back])) {
      const std::size_t length = CharByteLength(text, end - back);
      return length > back ? length - back : 0;
    }
  }
  return 0;
}

}  // namespace

std::size_t CharByteLength(std::string_view text, std::size_t start) {
  const unsigned char* bytes = Bytes(text);
  const std::size_t wanted = WantedTail(bytes[start]);
  if (wanted == 0 || text.size() - start - 1 < wanted) return 1;
  for (std::size_t k = 1; k <= wanted; ++k) {
    if (!IsContinuation(bytes[start + k])) return 1;
  }
  return wanted + 1;
}

std::size_t CharCount(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t tails = 0;
  std::size_t i = 0;
  for (; i + kBlock + kLookAhead <= size; i += kBlock) tails += TailsInBlock(Bytes(text) + i);
  for (; i < size; ++i) tails += CharByteLength(text, i) - 1;
  return size - tails;
}

std::size_t SkipChars(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t size = text.size();
  std::size_t i = start;
  // Each block begins where a character begins and ends after the character it cuts, so it
  // passes at most kBlock characters.
  while (count >= kBlock && i + kBlock + kLookAhead <= size) {
    const std::size_t tails = TailsInBlock(Bytes(text) + i);
    const std::size_t carry = TailPast(text, i + kBlock);
    count -= kBlock - tails + carry;
    i += kBlock + carry;
  }
  for (; count > 0 && i < size; --count) i += CharByteLength(text, i);
  return i;
}

std::string_view CharAt(std::string_view text, std::size_t position) {
  const std::size_t start = SkipChars(text, 0, position > 1 ? position - 1 : 0);
  if (start >= text.size()) return {};
  return text.substr(start, CharByteLength(text, start));
}

}  // namespace splitta::conversion
