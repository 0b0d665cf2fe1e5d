// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The kernel for x86-64 processors with 64-byte vectors (AVX-512 with byte permutes and compress)
// and BMI2, for any rule: Avx512KernelOf<kRule>. Only kernel sources include this file. It joins 64
// bytes and splits 32 or 21 bytes per step without a branch per mark, and reads and writes exactly
// the bytes it is given: loads and stores of partial blocks are masked.
//
// How it encodes the rule (kRule, a TSplitRule): per step, one mask bit per byte that carries a
// line break after it: a byte a break follows carries its own, and the byte before a run byte
// that starts a run (RunStarts; the bit before the first byte of a text set as if it were a run
// byte) carries that byte's. Each
// byte owns the output slots of a byte and a line break, one permute fills them all, and one
// compress packs the byte's slot and the break slots of the carriers.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"

// Only the functions below are compiled for the wide instruction sets; the program calls them
// only where Avx512Supported() said yes.
#define SPLITTA_WIDE_CODE \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace splitta::conversion {
namespace {

// Output slots: byte k of a step owns 2 slots with a one-byte break, 3 with a two-byte one; a
// set bit of the pattern marks the first slot of each byte.
constexpr std::uint64_t kSlotsOf2 = 0x5555555555555555u;
constexpr std::uint64_t kSlotsOf3 = 0x1249249249249249u;
static_assert(std::popcount(kSlotsOf2) == 32 && std::popcount(kSlotsOf3) == 21);

// Input bytes per step: as many as fill 64 output bytes if every one gets a break.
template <std::size_t kBreakSize>
constexpr std::size_t kStepSize = 64 / (kBreakSize + 1);

SPLITTA_WIDE_CODE inline std::uint64_t FirstBits(std::size_t count) {
  return _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count));
}

SPLITTA_WIDE_CODE inline std::size_t CountBits(std::uint64_t bits) {
  return static_cast<std::size_t>(_mm_popcnt_u64(bits));
}

// The bytes of `bytes` that are in kBytes, among those `present` marks.
template <TByteSet kBytes>
SPLITTA_WIDE_CODE inline std::uint64_t MaskOf(__m512i bytes, std::uint64_t present) {
  std::uint64_t found = 0;
  for (std::size_t k = 0; k < kBytes.size; ++k) {
    found |= _mm512_mask_cmpeq_epi8_mask(present, bytes, _mm512_set1_epi8(kBytes.bytes[k]));
  }
  return found;
}

// The run bytes of a group of `size` (at least 1) bytes that start a run. Bit 0 of
// `run_byte_before` says whether the byte before the group was a run byte (or there was none: a
// first one gets no break); it is updated for the next group.
SPLITTA_WIDE_CODE inline std::uint64_t GroupRunStarts(std::uint64_t run_bytes, std::size_t size,
                                                      std::uint64_t& run_byte_before) {
  const std::uint64_t starts = RunStarts(run_bytes, run_byte_before);
  run_byte_before = run_bytes >> (size - 1) & 1;
  return starts;
}

// Where each output slot of a step takes its byte from, for the step at each place of a group:
// a byte's first slot from the group (index below 64), its break slots from the line break
// (64: its first byte, 65: its second).
template <std::size_t kBreakSize>
constexpr auto kSlotSources = [] {
  constexpr std::size_t kStep = kStepSize<kBreakSize>;
  std::array<std::array<std::uint8_t, 64>, 64 / kStep> table{};
  for (std::size_t step = 0; step < table.size(); ++step) {
    for (std::size_t slot = 0; slot < 64; ++slot) {
      const std::size_t byte = slot / (kBreakSize + 1);
      const std::size_t part = slot % (kBreakSize + 1);
      table[step][slot] = static_cast<std::uint8_t>(
          part == 0 && byte < kStep ? step * kStep + byte : 64 + (part == 2 ? 1 : 0));
    }
  }
  return table;
}();

// Writes the split of the step whose bytes `sources` picks from `group`, and returns the end of
// what it wrote: at most 64 bytes, and nothing past them. `carriers` marks the bytes that carry
// a line break after them; `byte_slots` the first slots of the step's bytes (fewer than all
// for a partial step).
//
// Every slot of a byte is filled, its byte and its break, by one permute; the used ones, the
// byte's and those of a break it carries, are packed by one compress.
template <std::size_t kBreakSize>
SPLITTA_WIDE_CODE inline char* PutStep(__m512i group, __m512i sources, std::uint64_t carriers,
                                       std::uint64_t byte_slots, __m512i line_break, char* out) {
  constexpr std::uint64_t kFirstSlots = kBreakSize == 1 ? kSlotsOf2 : kSlotsOf3;
  // A deposit takes only as many bits as the step has bytes.
  const std::uint64_t carrier_slots = _pdep_u64(carriers, kFirstSlots);
  std::uint64_t used = byte_slots | carrier_slots << 1;
  if constexpr (kBreakSize == 2) used |= carrier_slots << 2;
  const __m512i slots = _mm512_permutex2var_epi8(group, sources, line_break);
  const std::size_t made = CountBits(used);
  _mm512_mask_storeu_epi8(out, FirstBits(made), _mm512_maskz_compress_epi8(used, slots));
  return out + made;
}

// A byte a break follows right before a run byte that starts a run carries two line breaks,
// more than a byte has slots for: rare in text, and put byte by byte.
SPLITTA_WIDE_CODE inline char* PutTwoBreakBytes(const char* in, std::size_t size,
                                                std::uint64_t afters, std::uint64_t run_carriers,
                                                TLineBreak line_break, char* out) {
  for (std::size_t at = 0; at < size; ++at) {
    *out++ = in[at];
    const auto breaks = static_cast<std::size_t>(((afters >> at) & 1) + ((run_carriers >> at) & 1));
    for (std::size_t k = 0; k < breaks; ++k) {
      out[0] = line_break.first;
      if (line_break.size == 2) out[1] = line_break.second;
      out += line_break.size;
    }
  }
  return out;
}

// Splits [in, end), giving each line break to the byte before it: a byte a break follows carries
// its own, the byte before a run byte that starts a run carries that byte's (the next group's
// first byte is looked at for it), and a run start at the very first byte, which has no byte
// before it in the call, gets its break first.
template <TSplitRule kRule, std::size_t kBreakSize>
SPLITTA_WIDE_CODE char* SplitSteps(const char* in, const char* end, char* out,
                                   TLineBreak line_break, bool& in_dollar_run) {
  constexpr std::size_t kStep = kStepSize<kBreakSize>;
  // Steps that share one scan for marks: 64 or 63 bytes.
  constexpr std::size_t kSteps = 64 / kStep;
  constexpr std::size_t kGroup = kStep * kSteps;
  constexpr std::uint64_t kFirstSlots = kBreakSize == 1 ? kSlotsOf2 : kSlotsOf3;
  if (in == end) return out;
  if (kRule.BreaksBefore(*in, in_dollar_run)) {
    out[0] = line_break.first;
    if (kBreakSize == 2) out[1] = line_break.second;
    out += kBreakSize;
  }
  const __m512i wide_break = _mm512_set1_epi16(static_cast<short>(
      static_cast<unsigned char>(line_break.first) |
      static_cast<unsigned>(static_cast<unsigned char>(line_break.second)) << 8));
  __m512i sources[kSteps];
  for (std::size_t step = 0; step < kSteps; ++step) {
    sources[step] = _mm512_loadu_si512(kSlotSources<kBreakSize>[step].data());
  }
  std::uint64_t run_byte_before = in_dollar_run ? 1 : 0;

  // Whole groups while 64 bytes and the byte after the group can be read.
  while (static_cast<std::size_t>(end - in) > 64) {
    const __m512i group = _mm512_loadu_si512(in);
    const std::uint64_t afters = MaskOf<kRule.breaks_after>(group, FirstBits(kGroup));
    const std::uint64_t run_bytes = MaskOf<kRule.RunByteSet()>(group, FirstBits(kGroup));
    const std::uint64_t run_starts = GroupRunStarts(run_bytes, kGroup, run_byte_before);
    const std::uint64_t next_run_start =
        std::uint64_t{in[kGroup] == kRule.run_byte} & ~run_byte_before;
    const std::uint64_t run_carriers = run_starts >> 1 | next_run_start << (kGroup - 1);
    if ((afters & run_carriers) != 0) [[unlikely]] {
      out = PutTwoBreakBytes(in, kGroup, afters, run_carriers, line_break, out);
    } else if ((afters | run_carriers) == 0) {
      // Text with few marks has whole groups without one: stored as they are.
      _mm512_mask_storeu_epi8(out, FirstBits(kGroup), group);
      out += kGroup;
    } else {
      const std::uint64_t carriers = afters | run_carriers;
      for (std::size_t step = 0; step < kSteps; ++step) {
        out = PutStep<kBreakSize>(group, sources[step], carriers >> (step * kStep), kFirstSlots,
                                  wide_break, out);
      }
    }
    in += kGroup;
  }
  // The rest step by step, with masked loads.
  while (in != end) {
    const std::size_t size = std::min(kStep, static_cast<std::size_t>(end - in));
    const std::uint64_t present = FirstBits(size);
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, in);
    const std::uint64_t afters = MaskOf<kRule.breaks_after>(bytes, present);
    const std::uint64_t run_bytes = MaskOf<kRule.RunByteSet()>(bytes, present);
    const std::uint64_t run_starts = GroupRunStarts(run_bytes, size, run_byte_before);
    const std::uint64_t next_run_start =
        std::uint64_t{in + size != end && in[size] == kRule.run_byte} & ~run_byte_before;
    const std::uint64_t run_carriers = run_starts >> 1 | next_run_start << (size - 1);
    if ((afters & run_carriers) != 0) {
      out = PutTwoBreakBytes(in, size, afters, run_carriers, line_break, out);
    } else {
      const auto byte_slots =
          _bzhi_u64(kFirstSlots, static_cast<unsigned>((kBreakSize + 1) * size));
      out = PutStep<kBreakSize>(bytes, sources[0], afters | run_carriers, byte_slots, wide_break,
                                out);
    }
    in += size;
  }
  in_dollar_run = run_byte_before != 0;
  return out;
}

template <TSplitRule kRule>
SPLITTA_WIDE_CODE char* Join(const char* in, const char* end, char* out) {
  while (in != end) {
    const std::size_t size = std::min(std::size_t{64}, static_cast<std::size_t>(end - in));
    const std::uint64_t present = FirstBits(size);
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, in);
    // `present` keeps out the bytes past the end: the compares need no mask of their own.
    const std::uint64_t kept = present & ~MaskOf<kRule.dropped>(bytes, ~std::uint64_t{0});
    const std::size_t made = CountBits(kept);
    // Compressed in a register: the store form of the compress is slow on some processors.
    _mm512_mask_storeu_epi8(out, FirstBits(made), _mm512_maskz_compress_epi8(kept, bytes));
    out += made;
    in += size;
  }
  return out;
}

template <TSplitRule kRule>
SPLITTA_WIDE_CODE std::size_t CountLineBreaks(const char* in, const char* end) {
  std::uint64_t run_byte_before = 1;
  std::size_t count = 0;
  while (in != end) {
    const std::size_t size = std::min(std::size_t{64}, static_cast<std::size_t>(end - in));
    const std::uint64_t present = FirstBits(size);
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, in);
    const std::uint64_t afters = MaskOf<kRule.breaks_after>(bytes, present);
    const std::uint64_t run_bytes = MaskOf<kRule.RunByteSet()>(bytes, present);
    count += CountBits(afters) + CountBits(GroupRunStarts(run_bytes, size, run_byte_before));
    in += size;
  }
  return count;
}

template <TSplitRule kRule>
SPLITTA_WIDE_CODE char* Split(const char* in, const char* end, char* out, TLineBreak line_break,
                              bool& in_dollar_run) {
  return line_break.size == 1 ? SplitSteps<kRule, 1>(in, end, out, line_break, in_dollar_run)
                              : SplitSteps<kRule, 2>(in, end, out, line_break, in_dollar_run);
}

// Input bytes joined at a time into a local buffer that stays in the fastest cache, and split
// from there before the next are joined; Split carries the run from piece to piece.
constexpr std::size_t kJoinPiece = std::size_t{16} << 10;

template <TSplitRule kRule>
SPLITTA_WIDE_CODE char* JoinAndSplit(const char* in, const char* end, char* out,
                                     TLineBreak line_break, bool& in_dollar_run) {
  char joined[kJoinPiece];
  while (in != end) {
    const std::size_t piece = std::min(kJoinPiece, static_cast<std::size_t>(end - in));
    char* const joined_end = Join<kRule>(in, in + piece, joined);
    in += piece;
    out = Split<kRule>(joined, joined_end, out, line_break, in_dollar_run);
  }
  return out;
}

inline bool Avx512Supported() {
  // Also right when first asked from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

template <TSplitRule kRule>
constexpr TKernel Avx512KernelOf = {
    "avx512",     Avx512Supported,     Join<kRule>, CountLineBreaks<kRule>,
    Split<kRule>, JoinAndSplit<kRule>, kRule};

}  // namespace
}  // namespace splitta::conversion
