// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel for x86-64 processors with AVX2. It encodes the rule as the walk of mark_walk.h
// does: masks of the "." and "$" bytes and the line ends, 32 bytes per compare, the "$" bytes
// that start a run found by one addition over them, and each mark put as a "." with a line break
// after it, a line break and a "$", or nothing; plain bytes are copied 32 at a time.
#include <immintrin.h>

#include <cstdint>

#include "conversion/kernels/kernel_list.h"

// Only these functions are compiled for AVX2, with the bit instructions of BMI1 and BMI2 that
// every AVX2 processor has (a count of trailing zeros that gives 64 for no bit at all); the
// program calls them only where Supported() said yes.
#define SPLITTA_MARK_WALK_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#include "conversion/kernels/mark_walk.h"

namespace splitta::conversion {
namespace {

struct TAvx2Vectors {
  static constexpr std::size_t kBlock = 32;

  SPLITTA_MARK_WALK_TARGET static void CopyBlock(const char* from, char* to) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
  }

  template <char... kBytes>
  SPLITTA_MARK_WALK_TARGET static std::uint64_t Bits32(const char* from) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i found = (... | _mm256_cmpeq_epi8(block, _mm256_set1_epi8(kBytes)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
  }

  template <char... kBytes>
  SPLITTA_MARK_WALK_TARGET static std::uint64_t Bits64(const char* from) {
    return Bits32<kBytes...>(from) | Bits32<kBytes...>(from + 32) << 32;
  }
};

bool Supported() {
  // Also right when first asked from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace

const TKernel kAvx2Kernel = {"avx2",
                             Supported,
                             mark_walk::Join<TAvx2Vectors>,
                             mark_walk::CountLineBreaks<TAvx2Vectors>,
                             mark_walk::Split<TAvx2Vectors>,
                             mark_walk::JoinAndSplit<TAvx2Vectors>};

}  // namespace splitta::conversion
