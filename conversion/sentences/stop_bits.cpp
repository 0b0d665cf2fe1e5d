// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/stop_bits.h"

#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace splitta::conversion::sentences {
namespace {

// In whatever vector registers the processor has, sixteen bytes at a time.
using TSixteenBytes = unsigned char __attribute__((vector_size(16)));
// What comparing them gives: 0 or -1 for each.
using TSixteenFlags = signed char __attribute__((vector_size(16)));

TSixteenBytes SixteenBytesAt(const char* at) {
  TSixteenBytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// One bit for each of sixteen flags, the first lowest: their top bits gathered by a multiply.
std::uint32_t TopBitsOf(TSixteenFlags flags) {
  std::uint64_t halves[2];
  std::memcpy(halves, &flags, sizeof halves);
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

std::uint64_t PortableAmong64(const char* at, unsigned char lowest_lead, bool glued_goes_on) {
  std::uint64_t stops = 0;
  for (unsigned part = 0; part < 4; ++part) {
    const char* const from = at + 16 * part;
    const TSixteenBytes bytes = SixteenBytesAt(from);
    TSixteenFlags stop = bytes == '.';
    if (glued_goes_on) {
      const TSixteenBytes next = SixteenBytesAt(from + 1);
      const auto letter = static_cast<TSixteenBytes>((next | 0x20) - 'a') < 26;
      const auto digit = static_cast<TSixteenBytes>(next - '0') < 10;
      stop &= ~(letter | digit);
    }
    const std::uint64_t here = TopBitsOf((bytes >= lowest_lead) | (bytes == '\n') |
                                         (bytes == '\r') | (bytes == '!') | (bytes == '?') | stop);
    stops |= here << (16 * part);
  }
  return stops;
}

#if defined(__x86_64__)
// With SSE2, which every x86-64 has.
std::uint64_t Sse2Among64(const char* at, unsigned char lowest_lead, bool glued_goes_on) {
  const __m128i lead = _mm_set1_epi8(static_cast<char>(lowest_lead));
  // Whether x - low < count, as unsigned bytes.
  const auto in_range = [](__m128i x, char low, char count) {
    const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(count - 1))),
                          offset);
  };
  std::uint64_t stops = 0;
  for (unsigned part = 0; part < 4; ++part) {
    const char* const from = at + 16 * part;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const auto equal = [&](char byte) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte)); };
    __m128i stop = equal('.');
    if (glued_goes_on) {
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 1));
      const __m128i word = _mm_or_si128(in_range(_mm_or_si128(next, _mm_set1_epi8(0x20)), 'a', 26),
                                        in_range(next, '0', 10));
      stop = _mm_andnot_si128(word, stop);
    }
    const __m128i here = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, lead), bytes), equal('\n')),
        _mm_or_si128(_mm_or_si128(equal('\r'), equal('!')), _mm_or_si128(equal('?'), stop)));
    stops |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(here))} << (16 * part);
  }
  return stops;
}

// With AVX2, thirty-two bytes at a time.
__attribute__((target("avx2"), always_inline)) inline __m256i Avx2InRange(__m256i x, char low,
                                                                          char count) {
  const __m256i offset = _mm256_sub_epi8(x, _mm256_set1_epi8(low));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(static_cast<char>(count - 1))),
                           offset);
}

__attribute__((target("avx2"), always_inline)) inline __m256i Avx2Equal(__m256i bytes, char byte) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(byte));
}

__attribute__((target("avx2"))) std::uint64_t Avx2Among64(const char* at, unsigned char lowest_lead,
                                                          bool glued_goes_on) {
  const __m256i lead = _mm256_set1_epi8(static_cast<char>(lowest_lead));
  std::uint64_t stops = 0;
  for (unsigned part = 0; part < 2; ++part) {
    const char* const from = at + 32 * part;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    __m256i stop = Avx2Equal(bytes, '.');
    if (glued_goes_on) {
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 1));
      const __m256i word =
          _mm256_or_si256(Avx2InRange(_mm256_or_si256(next, _mm256_set1_epi8(0x20)), 'a', 26),
                          Avx2InRange(next, '0', 10));
      stop = _mm256_andnot_si256(word, stop);
    }
    const __m256i here = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(bytes, lead), bytes),
                        Avx2Equal(bytes, '\n')),
        _mm256_or_si256(_mm256_or_si256(Avx2Equal(bytes, '\r'), Avx2Equal(bytes, '!')),
                        _mm256_or_si256(Avx2Equal(bytes, '?'), stop)));
    stops |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(here))} << (32 * part);
  }
  return stops;
}
#endif

std::vector<TStopBits> MakeWays() {
  std::vector<TStopBits> ways{{"portable", PortableAmong64}};
#if defined(__x86_64__)
  ways.push_back({"sse2", Sse2Among64});
  if (__builtin_cpu_supports("avx2")) ways.push_back({"avx2", Avx2Among64});
#endif
  return ways;
}

}  // namespace

std::uint32_t StopsAmong16(const char* at, char also, unsigned char lowest_lead) {
#if defined(__x86_64__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const auto equal = [&](char byte) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte)); };
  const __m128i from_lead =
      _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(lowest_lead))), bytes);
  const __m128i stops = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(from_lead, equal('\n')), equal('\r')),
      _mm_or_si128(_mm_or_si128(equal('.'), equal('!')), _mm_or_si128(equal('?'), equal(also))));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(stops));
#else
  const TSixteenBytes bytes = SixteenBytesAt(at);
  return TopBitsOf((bytes >= lowest_lead) | (bytes == '\n') | (bytes == '\r') | (bytes == '.') |
                   (bytes == '!') | (bytes == '?') | (bytes == static_cast<unsigned char>(also)));
#endif
}

bool StopsAt(char byte, char also, unsigned char lowest_lead) {
  return byte == '\n' || byte == '\r' || byte == '.' || byte == '!' || byte == '?' ||
         byte == also || static_cast<unsigned char>(byte) >= lowest_lead;
}

std::span<const TStopBits> StopBitsWays() {
  static const std::vector<TStopBits> ways = MakeWays();
  return ways;
}

const TStopBits& FastestStopBits() { return StopBitsWays().back(); }

}  // namespace splitta::conversion::sentences
