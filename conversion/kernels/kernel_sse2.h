// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The x86-64 baseline kernel for any rule, Sse2KernelOf<kRule>: every x86-64 processor has
// SSE2. It encodes the rule as the walk of mark_walk.h does: masks of the bytes a break follows,
// the run bytes and the dropped bytes, 16 bytes per compare, the run bytes that start a run found
// by one addition over them, and each mark put as its byte with a line break after it, a line
// break and the run byte, or nothing. Only kernel sources include this file.
#include <emmintrin.h>

#include <cstdint>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"

#define SPLITTA_MARK_WALK_TARGET
#include "conversion/kernels/mark_walk.h"

namespace splitta::conversion {
namespace {

struct TSse2Vectors {
  static constexpr std::size_t kBlock = 16;

  static void CopyBlock(const char* from, char* to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  }

  template <TByteSet kBytes>
  static std::uint64_t Bits16(const char* from) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i found = _mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes.bytes[0]));
    for (std::size_t k = 1; k < kBytes.size; ++k) {
      found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes.bytes[k])));
    }
    return static_cast<std::uint16_t>(_mm_movemask_epi8(found));
  }

  template <TByteSet kBytes>
  static std::uint64_t Bits64(const char* from) {
    return Bits16<kBytes>(from) | Bits16<kBytes>(from + 16) << 16 |
           Bits16<kBytes>(from + 32) << 32 | Bits16<kBytes>(from + 48) << 48;
  }
};

inline bool Sse2Everywhere() { return true; }

template <TSplitRule kRule>
constexpr TKernel Sse2KernelOf = {"sse2",
                                  Sse2Everywhere,
                                  mark_walk::Join<TSse2Vectors, kRule>,
                                  mark_walk::CountLineBreaks<TSse2Vectors, kRule>,
                                  mark_walk::Split<TSse2Vectors, kRule>,
                                  mark_walk::JoinAndSplit<TSse2Vectors, kRule>,
                                  kRule};

}  // namespace
}  // namespace splitta::conversion
