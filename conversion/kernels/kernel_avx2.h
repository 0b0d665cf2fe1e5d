// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The kernel for x86-64 processors with AVX2, for any rule: Avx2KernelOf<kRule>. Only kernel
// sources include this file. It encodes the rule as the walk of shuffle_walk.h
// does: groups of 8 bytes packed and spread by table-driven shuffles, picked by masks of the line
// ends and of the bytes that carry a line break, which 32-byte compares find.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"

// Only these functions are compiled for AVX2, with the bit instructions of BMI1 and BMI2 that
// every AVX2 processor has (a count of trailing zeros that gives 64 for no bit at all); the
// program calls them only where Avx2Supported() said yes.
#define SPLITTA_MARK_WALK_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#include "conversion/kernels/shuffle_walk.h"

namespace splitta::conversion {
namespace {

struct TAvx2Vectors {
  // Both groups of `bytes` spread by one shuffle, one group in each 16-byte lane of its source,
  // followed there by the line break's bytes.
  template <std::size_t kBreakSize>
  SPLITTA_MARK_WALK_TARGET static char* PutSpreadPair(__m128i bytes, unsigned carriers,
                                                      const shuffle_walk::TGroupBreak& line_break,
                                                      char* out) {
    const __m256i groups =
        _mm256_permute4x64_epi64(_mm256_castsi128_si256(bytes), _MM_SHUFFLE(1, 1, 0, 0));
    const __m256i source =
        _mm256_blend_epi32(groups, _mm256_broadcastsi128_si256(line_break.bytes), 0b11001100);
    const std::uint8_t* const low_slots =
        shuffle_tables::kSpread<kBreakSize>[carriers & 0xFF].data();
    const std::uint8_t* const high_slots =
        shuffle_tables::kSpread<kBreakSize>[carriers >> 8].data();
    __m256i spread[kBreakSize];
    for (std::size_t half = 0; half < kBreakSize; ++half) {
      const __m256i pattern = _mm256_setr_m128i(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(low_slots + 16 * half)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(high_slots + 16 * half)));
      spread[half] = _mm256_shuffle_epi8(source, pattern);
    }
    // The low group's stores first: the high group's result overwrites what they put past it.
    for (std::size_t half = 0; half < kBreakSize; ++half) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * half),
                       _mm256_castsi256_si128(spread[half]));
    }
    out += 8 + kBreakSize * static_cast<std::size_t>(std::popcount(carriers & 0xFF));
    for (std::size_t half = 0; half < kBreakSize; ++half) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * half),
                       _mm256_extracti128_si256(spread[half], 1));
    }
    return out + 8 + kBreakSize * static_cast<std::size_t>(std::popcount(carriers >> 8));
  }

  template <TByteSet kBytes>
  SPLITTA_MARK_WALK_TARGET static std::uint64_t Bits32(const char* from) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    __m256i found = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(kBytes.bytes[0]));
    for (std::size_t k = 1; k < kBytes.size; ++k) {
      found = _mm256_or_si256(found, _mm256_cmpeq_epi8(block, _mm256_set1_epi8(kBytes.bytes[k])));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
  }

  template <TByteSet kBytes>
  SPLITTA_MARK_WALK_TARGET static std::uint64_t Bits64(const char* from) {
    return Bits32<kBytes>(from) | Bits32<kBytes>(from + 32) << 32;
  }
};

inline bool Avx2Supported() {
  // Also right when first asked from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

template <TSplitRule kRule>
constexpr TKernel Avx2KernelOf = {"avx2",
                                  Avx2Supported,
                                  shuffle_walk::Join<kRule>,
                                  mark_walk::CountLineBreaks<TAvx2Vectors, kRule>,
                                  shuffle_walk::Split<TAvx2Vectors, kRule>,
                                  shuffle_walk::JoinAndSplit<TAvx2Vectors, kRule>,
                                  kRule};

}  // namespace
}  // namespace splitta::conversion
