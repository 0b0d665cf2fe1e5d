// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The kernel for x86-64 processors with SSSE3 and POPCNT (every one of the x86-64-v2 level), for
// any rule: Ssse3KernelOf<kRule>. Only kernel sources include this file. It encodes the rule as
// the walk of shuffle_walk.h does: groups of 8 bytes packed and spread by
// table-driven shuffles, picked by masks of the line ends and of the bytes that carry a line
// break, which 16-byte compares find.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"

// Only these functions are compiled for SSSE3 and POPCNT; the program calls them only where
// Ssse3Supported() said yes.
#define SPLITTA_MARK_WALK_TARGET __attribute__((target("ssse3,popcnt")))
#include "conversion/kernels/shuffle_walk.h"

namespace splitta::conversion {
namespace {

struct TSsse3Vectors {
  template <std::size_t kBreakSize>
  SPLITTA_MARK_WALK_TARGET static char* PutSpreadPair(__m128i bytes, unsigned carriers,
                                                      const shuffle_walk::TGroupBreak& line_break,
                                                      char* out) {
    return shuffle_walk::PutSpreadPair<kBreakSize>(bytes, carriers, line_break, out);
  }

  template <TByteSet kBytes>
  SPLITTA_MARK_WALK_TARGET static std::uint64_t Bits16(const char* from) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i found = _mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes.bytes[0]));
    for (std::size_t k = 1; k < kBytes.size; ++k) {
      found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes.bytes[k])));
    }
    return static_cast<std::uint16_t>(_mm_movemask_epi8(found));
  }

  template <TByteSet kBytes>
  SPLITTA_MARK_WALK_TARGET static std::uint64_t Bits64(const char* from) {
    return Bits16<kBytes>(from) | Bits16<kBytes>(from + 16) << 16 |
           Bits16<kBytes>(from + 32) << 32 | Bits16<kBytes>(from + 48) << 48;
  }
};

inline bool Ssse3Supported() {
  // Also right when first asked from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

template <TSplitRule kRule>
constexpr TKernel Ssse3KernelOf = {"ssse3",
                                   Ssse3Supported,
                                   shuffle_walk::Join<kRule>,
                                   mark_walk::CountLineBreaks<TSsse3Vectors, kRule>,
                                   shuffle_walk::Split<TSsse3Vectors, kRule>,
                                   shuffle_walk::JoinAndSplit<TSsse3Vectors, kRule>,
                                   kRule};

}  // namespace
}  // namespace splitta::conversion
