// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel for x86-64 processors with 64-byte vectors (AVX-512 with byte compress and expand)
// and BMI2. It joins 64 bytes and splits 32 or 21 bytes per step without a branch per mark, and
// reads and writes exactly the bytes it is given: loads and stores of partial blocks are masked.
//
// How it encodes the rule: per step, one mask bit per "." byte and one per "$" byte that starts
// a run (a "$" whose byte before is no "$", the bit before the first byte of a text set as if
// it were); each byte owns the output slots of a byte and a line break, a run start's break
// goes into the slots before it and a dot's into those after it, and the used slots are packed.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "conversion/kernels/kernel_list.h"

// Only the functions below are compiled for the wide instruction sets; the program calls them
// only where Supported() said yes.
#define SPLITTA_WIDE_CODE __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt")))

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

// The line break as 64 copies of each of its bytes.
struct TWideBreak {
  __m512i first;
  __m512i second;
};

SPLITTA_WIDE_CODE inline TWideBreak WideBreak(TLineBreak line_break) {
  return {_mm512_set1_epi8(line_break.first), _mm512_set1_epi8(line_break.second)};
}

// The "$" bytes of a group of `size` (at least 1) bytes that start a run. Bit 0 of
// `dollar_before` says whether the byte before the group was a "$" (or there was none: a first
// "$" gets no break); it is updated for the next group.
SPLITTA_WIDE_CODE inline std::uint64_t RunStarts(std::uint64_t dollars, std::size_t size,
                                                 std::uint64_t& dollar_before) {
  const std::uint64_t starts = dollars & ~(dollars << 1 | dollar_before);
  dollar_before = dollars >> (size - 1) & 1;
  return starts;
}

// Writes the split of the first `size` (at most kStepSize) bytes of `bytes`, whose "." bytes
// and run-starting "$" bytes are the bits of `dots` and `run_starts` (bits from `size` on are
// ignored), and returns the end of what it wrote: at most 64 bytes, and nothing past them.
// kWhole says that `size` is kStepSize, which saves cutting the masks to it.
//
// A byte's slots hold, in order: a "$" that starts a run: the break, then the byte; a ".": the
// byte, then the break; any other byte: the byte alone, its other slots unused. The used slots,
// packed together, are the output, so bit deposits and one extract say where the bytes and
// breaks go, and one expand puts the bytes there.
template <std::size_t kBreakSize, bool kWhole>
SPLITTA_WIDE_CODE inline char* PutStep(__m512i bytes, std::uint64_t dots, std::uint64_t run_starts,
                                       std::size_t size, TWideBreak line_break, char* out) {
  constexpr std::uint64_t kFirstSlots = kBreakSize == 1 ? kSlotsOf2 : kSlotsOf3;
  // First slots of the bytes, of the run starts and of the dots. A deposit takes as many bits
  // as the step has bytes, so only a partial step needs its masks cut.
  std::uint64_t byte_slots = kFirstSlots;
  std::uint64_t run_start_slots = _pdep_u64(run_starts, kFirstSlots);
  std::uint64_t dot_slots = _pdep_u64(dots, kFirstSlots);
  if constexpr (!kWhole) {
    const auto slots = static_cast<unsigned>((kBreakSize + 1) * size);
    byte_slots = _bzhi_u64(byte_slots, slots);
    run_start_slots = _bzhi_u64(run_start_slots, slots);
    dot_slots = _bzhi_u64(dot_slots, slots);
  }
  std::uint64_t used = byte_slots | (run_start_slots | dot_slots) << 1;
  if constexpr (kBreakSize == 2) used |= (run_start_slots | dot_slots) << 2;
  // Where each break starts in the output; its second byte, if any, follows it.
  const std::uint64_t break_starts = _pext_u64(run_start_slots | dot_slots << 1, used);
  const std::uint64_t break_seconds = kBreakSize == 2 ? break_starts << 1 : 0;

  __m512i result = _mm512_maskz_expand_epi8(~(break_starts | break_seconds), bytes);
  result = _mm512_mask_blend_epi8(break_starts, result, line_break.first);
  if constexpr (kBreakSize == 2) {
    result = _mm512_mask_blend_epi8(break_seconds, result, line_break.second);
  }
  const std::size_t made = CountBits(used);
  _mm512_mask_storeu_epi8(out, FirstBits(made), result);
  return out + made;
}

template <std::size_t kBreakSize>
SPLITTA_WIDE_CODE char* SplitSteps(const char* in, const char* end, char* out,
                                   TLineBreak line_break, bool& in_dollar_run) {
  constexpr std::size_t kStep = kStepSize<kBreakSize>;
  // Steps that share one scan for marks: 64 or 63 bytes.
  constexpr std::size_t kSteps = 64 / kStep;
  constexpr std::size_t kGroup = kStep * kSteps;
  const TWideBreak wide_break = WideBreak(line_break);
  const __m512i dot = _mm512_set1_epi8('.');
  const __m512i dollar = _mm512_set1_epi8('$');
  std::uint64_t dollar_before = in_dollar_run ? 1 : 0;

  // Whole groups while every step can load 64 bytes without reading past the end.
  while (static_cast<std::size_t>(end - in) >= kGroup + 64) {
    const __m512i group = _mm512_loadu_si512(in);
    // With 63-byte groups the top bit is the next group's: the steps ignore it.
    const std::uint64_t dots = _mm512_cmpeq_epi8_mask(group, dot);
    const std::uint64_t run_starts =
        RunStarts(_mm512_cmpeq_epi8_mask(group, dollar), kGroup, dollar_before);
    for (std::size_t skip = 0; skip < kGroup; skip += kStep) {
      const __m512i bytes = skip == 0 ? group : _mm512_loadu_si512(in + skip);
      out = PutStep<kBreakSize, true>(bytes, dots >> skip, run_starts >> skip, kStep, wide_break,
                                      out);
    }
    in += kGroup;
  }
  // The rest step by step, with masked loads.
  while (in != end) {
    const std::size_t size = std::min(kStep, static_cast<std::size_t>(end - in));
    const std::uint64_t present = FirstBits(size);
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, in);
    const std::uint64_t dots = _mm512_mask_cmpeq_epi8_mask(present, bytes, dot);
    const std::uint64_t dollars = _mm512_mask_cmpeq_epi8_mask(present, bytes, dollar);
    const std::uint64_t run_starts = RunStarts(dollars, size, dollar_before);
    out = PutStep<kBreakSize, false>(bytes, dots, run_starts, size, wide_break, out);
    in += size;
  }
  in_dollar_run = dollar_before != 0;
  return out;
}

SPLITTA_WIDE_CODE char* Join(const char* in, const char* end, char* out) {
  const __m512i cr = _mm512_set1_epi8('\r');
  const __m512i lf = _mm512_set1_epi8('\n');
  while (in != end) {
    const std::size_t size = std::min(std::size_t{64}, static_cast<std::size_t>(end - in));
    const std::uint64_t present = FirstBits(size);
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, in);
    const std::uint64_t kept =
        present & ~(_mm512_cmpeq_epi8_mask(bytes, cr) | _mm512_cmpeq_epi8_mask(bytes, lf));
    const std::size_t made = CountBits(kept);
    // Compressed in a register: the store form of the compress is slow on some processors.
    _mm512_mask_storeu_epi8(out, FirstBits(made), _mm512_maskz_compress_epi8(kept, bytes));
    out += made;
    in += size;
  }
  return out;
}

SPLITTA_WIDE_CODE std::size_t CountLineBreaks(const char* in, const char* end) {
  const __m512i dot = _mm512_set1_epi8('.');
  const __m512i dollar = _mm512_set1_epi8('$');
  std::uint64_t dollar_before = 1;
  std::size_t count = 0;
  while (in != end) {
    const std::size_t size = std::min(std::size_t{64}, static_cast<std::size_t>(end - in));
    const std::uint64_t present = FirstBits(size);
    const __m512i bytes = _mm512_maskz_loadu_epi8(present, in);
    const std::uint64_t dots = _mm512_mask_cmpeq_epi8_mask(present, bytes, dot);
    const std::uint64_t dollars = _mm512_mask_cmpeq_epi8_mask(present, bytes, dollar);
    count += CountBits(dots) + CountBits(RunStarts(dollars, size, dollar_before));
    in += size;
  }
  return count;
}

SPLITTA_WIDE_CODE char* Split(const char* in, const char* end, char* out, TLineBreak line_break,
                              bool& in_dollar_run) {
  return line_break.size == 1 ? SplitSteps<1>(in, end, out, line_break, in_dollar_run)
                              : SplitSteps<2>(in, end, out, line_break, in_dollar_run);
}

// Input bytes joined at a time into a local buffer that stays in the fastest cache, and split
// from there before the next are joined; Split carries the "$" run from piece to piece.
constexpr std::size_t kJoinPiece = std::size_t{16} << 10;

SPLITTA_WIDE_CODE char* JoinAndSplit(const char* in, const char* end, char* out,
                                     TLineBreak line_break, bool& in_dollar_run) {
  char joined[kJoinPiece];
  while (in != end) {
    const std::size_t piece = std::min(kJoinPiece, static_cast<std::size_t>(end - in));
    char* const joined_end = Join(in, in + piece, joined);
    in += piece;
    out = Split(joined, joined_end, out, line_break, in_dollar_run);
  }
  return out;
}

bool Supported() {
  // Also right when first asked from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace

const TKernel kAvx512Kernel = {"avx512", Supported, Join, CountLineBreaks, Split, JoinAndSplit};

}  // namespace splitta::conversion
