// SPDX-License-Identifier: GPL-3.0-or-later
// The x86-64 baseline kernel: every x86-64 processor has SSE2. It encodes the rule as the walk
// of mark_walk.h does: masks of the "." and "$" bytes and the line ends, 16 bytes per compare,
// the "$" bytes that start a run found by one addition over them, and each mark put as a "."
// with a line break after it, a line break and a "$", or nothing.
#include <emmintrin.h>

#include <cstdint>

#include "conversion/kernels/kernel_list.h"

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

  template <char... kBytes>
  static std::uint64_t Bits16(const char* from) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i found = (... | _mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes)));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(found));
  }

  template <char... kBytes>
  static std::uint64_t Bits64(const char* from) {
    return Bits16<kBytes...>(from) | Bits16<kBytes...>(from + 16) << 16 |
           Bits16<kBytes...>(from + 32) << 32 | Bits16<kBytes...>(from + 48) << 48;
  }
};

bool Everywhere() { return true; }

}  // namespace

const TKernel kSse2Kernel = {"sse2",
                             Everywhere,
                             mark_walk::Join<TSse2Vectors>,
                             mark_walk::CountLineBreaks<TSse2Vectors>,
                             mark_walk::Split<TSse2Vectors>,
                             mark_walk::JoinAndSplit<TSse2Vectors>};

}  // namespace splitta::conversion
