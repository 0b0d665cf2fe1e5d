// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The kernel for aarch64 processors for any rule, NeonKernelOf<kRule>, with NEON (Advanced SIMD)
// vectors. It encodes the rule as the walk of mark_walk.h does: masks of the bytes a break
// follows, the run bytes and the dropped bytes, 16 bytes per compare, the run bytes that start a
// run found by one addition over them, and each mark put as its byte with a line break after it,
// a line break and the run byte, or nothing. Only kernel sources include this file.
#include <arm_neon.h>
#include <sys/auxv.h>

#include <cstdint>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"

#define SPLITTA_MARK_WALK_TARGET
#include "conversion/kernels/mark_walk.h"

namespace splitta::conversion {
namespace {

struct TNeonVectors {
  static constexpr std::size_t kBlock = 16;

  static void CopyBlock(const char* from, char* to) {
    vst1q_u8(reinterpret_cast<std::uint8_t*>(to),
             vld1q_u8(reinterpret_cast<const std::uint8_t*>(from)));
  }

  // 0xFF in each byte of the 16 at `from` that is in kBytes, else 0.
  template <TByteSet kBytes>
  static uint8x16_t Found16(const char* from) {
    const uint8x16_t block = vld1q_u8(reinterpret_cast<const std::uint8_t*>(from));
    uint8x16_t found = vceqq_u8(block, vdupq_n_u8(static_cast<std::uint8_t>(kBytes.bytes[0])));
    for (std::size_t k = 1; k < kBytes.size; ++k) {
      found =
          vorrq_u8(found, vceqq_u8(block, vdupq_n_u8(static_cast<std::uint8_t>(kBytes.bytes[k]))));
    }
    return found;
  }

  // NEON has no byte mask move: each byte keeps one bit of its own place in a group of 8, and
  // three rounds of pairwise sums gather the bits of all 64 bytes into one word.
  template <TByteSet kBytes>
  static std::uint64_t Bits64(const char* from) {
    static constexpr std::uint8_t kPlaces[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t places = vld1q_u8(kPlaces);
    const uint8x16_t bits0 = vandq_u8(Found16<kBytes>(from), places);
    const uint8x16_t bits1 = vandq_u8(Found16<kBytes>(from + 16), places);
    const uint8x16_t bits2 = vandq_u8(Found16<kBytes>(from + 32), places);
    const uint8x16_t bits3 = vandq_u8(Found16<kBytes>(from + 48), places);
    uint8x16_t sums = vpaddq_u8(vpaddq_u8(bits0, bits1), vpaddq_u8(bits2, bits3));
    sums = vpaddq_u8(sums, sums);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
  }
};

inline bool NeonSupported() { return (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0; }

template <TSplitRule kRule>
constexpr TKernel NeonKernelOf = {"neon",
                                  NeonSupported,
                                  mark_walk::Join<TNeonVectors, kRule>,
                                  mark_walk::CountLineBreaks<TNeonVectors, kRule>,
                                  mark_walk::Split<TNeonVectors, kRule>,
                                  mark_walk::JoinAndSplit<TNeonVectors, kRule>,
                                  kRule};

}  // namespace
}  // namespace splitta::conversion
