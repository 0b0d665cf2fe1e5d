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

// The memcpy allows `at` to have any alignment; a TSixteenBytes pointer read directly would have
// to be aligned to sixteen.
TSixteenBytes SixteenBytesAt(const char* at) {
  TSixteenBytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// One bit for each of sixteen flags, the first lowest: their top bits gathered by a multiply.
std::uint32_t TopBitsOf(TSixteenFlags flags) {
  std::uint64_t halves[2];
  std::memcpy(halves, &flags, sizeof halves);
  // The gathering below takes the lowest byte of a half as the first in memory, so big-endian
  // halves are swapped first.
  if constexpr (std::endian::native == std::endian::big) {
    halves[0] = __builtin_bswap64(halves[0]);
    halves[1] = __builtin_bswap64(halves[1]);
  }
  constexpr std::uint64_t kTops = 0x8080808080808080u;
  // The top bit of byte i is bit 8i + 7. The multiply adds copies of it shifted by multiples of 7
  // up to 49, and the copy shifted by 49 - 7i lands on bit 56 + i. No two copies share a bit, so
  // no carry disturbs the top byte, which the shift by 56 brings down. Flags on bytes 0 and 3 thus
  // give binary 1001.
  constexpr std::uint64_t kGather = 0x0002040810204081u;
  const auto gather = [&](std::uint64_t half) {
    return static_cast<std::uint32_t>(((half & kTops) * kGather) >> 56);
  };
  return gather(halves[0]) | gather(halves[1]) << 8;
}

// Bit i of the result says whether byte i of the 64 at `at` stops the copy: a line break byte, a
// terminator, or any byte from `lowest_lead` up. With `glued_goes_on`, a full stop directly before
// an ASCII letter or digit does not count, as in "3.14". Judging the last full stop then takes the
// byte after the 64, so 65 bytes must be readable. The SSE2 and AVX2 ways must give the same bits,
// or the result would depend on the processor.
std::uint64_t PortableAmong64(const char* at, unsigned char lowest_lead, bool glued_goes_on) {
  std::uint64_t stops = 0;
  for (unsigned part = 0; part < 4; ++part) {
    const char* const from = at + 16 * part;
    const TSixteenBytes bytes = SixteenBytesAt(from);
    TSixteenFlags stop = bytes == '.';
    if (glued_goes_on) {
      const TSixteenBytes next = SixteenBytesAt(from + 1);
      // Setting 0x20 folds capitals onto small letters, and the unsigned subtraction wraps what
      // lies below 'a' to a large value: '@' becomes 0x60, then 255, and fails the test. Digits
      // are tested without the folding, which would let control bytes 0x10 to 0x19 pass as digits.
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
      // andnot inverts its first operand: this keeps the full stops that no letter or digit
      // follows.
      stop = _mm_andnot_si128(word, stop);
    }
    // The larger of a byte and `lead` is the byte itself exactly when the byte is at least `lead`,
    // compared as unsigned.
    const __m128i here = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, lead), bytes), equal('\n')),
        _mm_or_si128(_mm_or_si128(equal('\r'), equal('!')), _mm_or_si128(equal('?'), stop)));
    stops |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(here))} << (16 * part);
  }
  return stops;
}

// With AVX2, thirty-two bytes at a time. The bytes it compares with, each 32 times, and as
// aligned memory:
struct TAvx2Bytes {
  // Avx2Load uses an aligned load, which faults on an address that is not a multiple of 32.
  alignas(32) char bytes[32];
};
constexpr TAvx2Bytes Avx2Bytes(char byte) {
  TAvx2Bytes all{};
  for (char& each : all.bytes) each = byte;
  return all;
}
// kAvx2Constants fills these by position, and all have the same type, so the compiler would not
// notice a changed order. The two `last` members hold the highest offset still in range, 25 and 9,
// not a count.
struct TAvx2Constants {
  TAvx2Bytes stop, line_feed, carriage_return, exclamation, question, lower_bit, letters_from,
      letters_last, digits_from, digits_last;
};
constexpr TAvx2Constants kAvx2Constants{
    Avx2Bytes('.'),  Avx2Bytes('\n'), Avx2Bytes('\r'), Avx2Bytes('!'), Avx2Bytes('?'),
    Avx2Bytes(0x20), Avx2Bytes('a'),  Avx2Bytes(25),   Avx2Bytes('0'), Avx2Bytes(9)};

__attribute__((target("avx2"), always_inline)) inline __m256i Avx2Load(const TAvx2Bytes& all) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(all.bytes));
}

__attribute__((target("avx2"), always_inline)) inline __m256i Avx2Equal(__m256i bytes,
                                                                        const TAvx2Bytes& all) {
  return _mm256_cmpeq_epi8(bytes, Avx2Load(all));
}

// Whether x - from < last + 1, as unsigned bytes.
__attribute__((target("avx2"), always_inline)) inline __m256i Avx2InRange(__m256i x,
                                                                          const TAvx2Bytes& from,
                                                                          const TAvx2Bytes& last) {
  const __m256i offset = _mm256_sub_epi8(x, Avx2Load(from));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, Avx2Load(last)), offset);
}

// The target attribute lets this one function use AVX2 whatever the rest is built for, so it may
// be called only where the processor has it; MakeWays checks that.
__attribute__((target("avx2"))) std::uint64_t Avx2Among64(const char* at, unsigned char lowest_lead,
                                                          bool glued_goes_on) {
  // Read from memory, one load each: seen as constants, they would be built again from a
  // register at every call.
  const TAvx2Constants* k = &kAvx2Constants;
  // The empty asm emits no instruction, but makes the compiler assume that `k` may have changed,
  // so it cannot replace the loads with known values.
  __asm__("" : "+r"(k));
  const __m256i lead = _mm256_set1_epi8(static_cast<char>(lowest_lead));
  std::uint64_t stops = 0;
  for (unsigned part = 0; part < 2; ++part) {
    const char* const from = at + 32 * part;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    __m256i stop = Avx2Equal(bytes, k->stop);
    if (glued_goes_on) {
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 1));
      const __m256i word =
          _mm256_or_si256(Avx2InRange(_mm256_or_si256(next, Avx2Load(k->lower_bit)),
                                      k->letters_from, k->letters_last),
                          Avx2InRange(next, k->digits_from, k->digits_last));
      stop = _mm256_andnot_si256(word, stop);
    }
    const __m256i here = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(bytes, lead), bytes),
                        Avx2Equal(bytes, k->line_feed)),
        _mm256_or_si256(
            _mm256_or_si256(Avx2Equal(bytes, k->carriage_return), Avx2Equal(bytes, k->exclamation)),
            _mm256_or_si256(Avx2Equal(bytes, k->question), stop)));
    // The mask comes as an int, negative when byte 31 stops. Without the step through uint32_t,
    // its sign would spread over the upper 32 bits and mark every byte of the second half.
    stops |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(here))} << (32 * part);
  }
  return stops;
}
#endif

// The order matters: FastestStopBits takes the last entry, so a faster way goes further back. The
// portable one is there on every platform, so the list is never empty.
std::vector<TStopBits> MakeWays() {
  std::vector<TStopBits> ways{{"portable", PortableAmong64}};
#if defined(__x86_64__)
  ways.push_back({"sse2", Sse2Among64});
  if (__builtin_cpu_supports("avx2")) ways.push_back({"avx2", Avx2Among64});
#endif
  return ways;
}

}  // namespace

// Unlike the 64-byte ways, this counts every full stop, whatever follows it, and so reads just
// sixteen bytes. `also` adds one more byte to the set; one already in it changes nothing. Bits 16
// and up are zero.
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

// The same set as StopsAmong16, for a single byte; a change to one belongs in the other too. The
// cast matters where char is signed: 0xC3 would be negative there and fall below any
// `lowest_lead`.
bool StopsAt(char byte, char also, unsigned char lowest_lead) {
  return byte == '\n' || byte == '\r' || byte == '.' || byte == '!' || byte == '?' ||
         byte == also || static_cast<unsigned char>(byte) >= lowest_lead;
}

std::span<const TStopBits> StopBitsWays() {
  // Built once, at the first call, and not changed afterwards, so the span and the reference from
  // FastestStopBits stay valid while the program runs.
  static const std::vector<TStopBits> ways = MakeWays();
  return ways;
}

const TStopBits& FastestStopBits() { return StopBitsWays().back(); }

}  // namespace splitta::conversion::sentences
