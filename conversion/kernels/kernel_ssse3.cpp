// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel for x86-64 processors with SSSE3 and POPCNT (every one of the x86-64-v2 level). It
// encodes the rule as the walk of shuffle_walk.h does: groups of 8 bytes packed and spread by
// table-driven shuffles, picked by masks of the line ends and of the bytes that carry a line
// break, which 16-byte compares find.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "conversion/kernels/kernel_list.h"

// Only these functions are compiled for SSSE3 and POPCNT; the program calls them only where
// Supported() said yes.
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

  template <char... kBytes>
  SPLITTA_MARK_WALK_TARGET static std::uint64_t Bits16(const char* from) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i found = (... | _mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes)));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(found));
  }

  template <char... kBytes>
  SPLITTA_MARK_WALK_TARGET static std::uint64_t Bits64(const char* from) {
    return Bits16<kBytes...>(from) | Bits16<kBytes...>(from + 16) << 16 |
           Bits16<kBytes...>(from + 32) << 32 | Bits16<kBytes...>(from + 48) << 48;
  }
};

bool Supported() {
  // Also right when first asked from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

}  // namespace

const TKernel kSsse3Kernel = {"ssse3",
                              Supported,
                              shuffle_walk::Join,
                              mark_walk::CountLineBreaks<TSsse3Vectors>,
                              shuffle_walk::Split<TSsse3Vectors>,
                              shuffle_walk::JoinAndSplit<TSsse3Vectors>};

}  // namespace splitta::conversion
