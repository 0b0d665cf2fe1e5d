// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The scalar kernel for any rule: ScalarKernelOf<kRule>. Only kernel sources include this file;
// everything here is local to the source.
//
// How it encodes the rule: 64 input bytes at a time, a 64-bit mask (one bit per byte) marks
// every byte the rule acts on (those a break follows, the run byte, the dropped bytes), found
// with plain 64-bit arithmetic on eight 8-byte words. The bytes between marks are copied as they
// are; each mark is put from a small table, built from the rule and looked up by the byte and by
// whether a run goes on before it: a byte with a line break after it, the run byte with one
// before it where it starts a run, a dropped byte as nothing. A run goes on after the run byte,
// and after a dropped byte as before it; an unmarked byte between two marks ends it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/kernel.h"
#include "conversion/split_rule.h"

// Plain code, for every processor.
#define SPLITTA_MARK_WALK_TARGET
#include "conversion/kernels/mark_walk.h"

namespace splitta::conversion {
namespace {
namespace scalar_kernel {

constexpr std::size_t kWord = 8;
using mark_walk::kChunk;
using mark_walk::kChunkReach;
using mark_walk::kCopyReach;

constexpr std::uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kTopBits = 0x8080808080808080u;
// Multiplying the top bits of a word's lanes by this puts the top bit of lane k at bit 56 + k;
// no two bits of the partial products meet, so nothing carries into the top byte.
constexpr std::uint64_t kGatherTopBits = 0x0002040810204081u;

// The 8 bytes at `from`, byte k in lane k (bits 8k to 8k + 7), so that bit k of a mask is byte k.
inline std::uint64_t LoadWord(const char* from) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, from, kWord);
  } else {
    for (std::size_t k = 0; k < kWord; ++k) {
      word |= std::uint64_t{static_cast<unsigned char>(from[k])} << (8 * k);
    }
  }
  return word;
}

// The top bit of each lane of `word` whose byte is in `kBytes` (all ASCII). Adding 0x7F to the
// low 7 bits of a lane sets its top bit unless they are all zero, and carries out of no lane; so
// a lane's top bit stays clear in that sum for some byte of `kBytes`, and in `word`, only where
// the lane holds that byte.
template <TByteSet kBytes>
std::uint64_t LanesOfAny(std::uint64_t word) {
  const std::uint64_t low = word & kLow7Bits;
  std::uint64_t differ = ~std::uint64_t{0};
  for (std::size_t k = 0; k < kBytes.size; ++k) {
    differ &=
        (low ^ (0x0101010101010101u * static_cast<unsigned char>(kBytes.bytes[k]))) + kLow7Bits;
  }
  return ~(differ | word) & kTopBits;
}

// One bit per byte of the 64 at `from` that is in `kBytes`.
template <TByteSet kBytes>
std::uint64_t Bits64(const char* from) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < kChunk; k += kWord) {
    bits |= ((LanesOfAny<kBytes>(LoadWord(from + k)) * kGatherTopBits) >> 56) << k;
  }
  return bits;
}

inline void CopyReach(const char* from, char* to) { std::memcpy(to, from, kCopyReach); }

// The pieces of the marks for one line break, by the mark's byte and the run before it. The
// marked bytes differ in their low 4 bits, and none has them all zero: entry 0 is the piece of
// no mark at all. A piece is up to 3 bytes, stored as 4 at once (bits 0-31), and its size (bits
// 32-39).
template <TSplitRule kRule>
class TPieces {
 public:
  static_assert(kRule.IsWellFormed());
  static_assert(
      [] {
        const TByteSet marks = kRule.MarkBytes(true);
        unsigned seen = 1;  // the index of no mark
        for (std::size_t k = 0; k < marks.size; ++k) {
          const unsigned index = 1u << (static_cast<unsigned char>(marks.bytes[k]) & 0x0F);
          if ((seen & index) != 0) return false;
          seen |= index;
        }
        return true;
      }(),
      "the scalar kernel looks its marks up by their low 4 bits, which must differ and not be 0");

  explicit TPieces(TLineBreak line_break) {
    const std::uint64_t first = static_cast<unsigned char>(line_break.first);
    const std::uint64_t second = static_cast<unsigned char>(line_break.second);
    const std::uint64_t size = line_break.size;
    const auto run_byte = static_cast<unsigned char>(kRule.run_byte);
    for (const bool run : {false, true}) {
      // Dropped bytes and no mark are nothing: the zero of the table.
      for (std::size_t k = 0; k < kRule.breaks_after.size; ++k) {
        const auto byte = static_cast<unsigned char>(kRule.breaks_after.bytes[k]);
        pieces_[Index(byte, run)] = Piece(byte | first << 8 | second << 16, 1 + size);
      }
      pieces_[Index(run_byte, run)] =
          run ? Piece(run_byte, 1)
              : Piece(first | second << 8 | std::uint64_t{run_byte} << (8 * size), 1 + size);
    }
  }

  // The piece of `byte`, or of no mark where `byte` is 0.
  std::uint64_t Of(unsigned char byte, bool run) const { return pieces_[Index(byte, run)]; }

  static std::uint32_t Bytes(std::uint64_t piece) { return static_cast<std::uint32_t>(piece); }
  static std::size_t Size(std::uint64_t piece) { return (piece >> 32) & 0xFF; }

 private:
  static constexpr std::uint64_t Piece(std::uint64_t bytes, std::uint64_t size) {
    return bytes | size << 32;
  }
  static std::size_t Index(unsigned char byte, bool run) {
    return static_cast<std::size_t>(byte & 0x0F) << 1 | std::size_t{run};
  }

  std::uint64_t pieces_[32] = {};
};

// Whether a run goes on past a mark of `byte` as it was before it: a dropped byte, or 0 for no
// mark (the end of the chunk). Told by the byte alone, so that the run is carried from mark to
// mark by one "and": where every dropped byte lies below the other marks (CR and LF below "."
// and "$"), by one compare, else from a table.
template <TSplitRule kRule>
inline bool PassesRun(unsigned char byte) {
  constexpr TByteSet kKept = kRule.MarkBytes(false);
  constexpr auto kLowestKept = static_cast<unsigned char>(
      *std::min_element(kKept.bytes, kKept.bytes + kKept.size, [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
      }));
  constexpr bool kDroppedBelowKept = [] {
    for (std::size_t k = 0; k < kRule.dropped.size; ++k) {
      if (static_cast<unsigned char>(kRule.dropped.bytes[k]) >= kLowestKept) return false;
    }
    return true;
  }();
  if constexpr (kDroppedBelowKept) {
    return byte < kLowestKept;
  } else {
    static constexpr std::array<bool, 256> kPasses = [] {
      std::array<bool, 256> passes{};
      passes[0] = true;
      for (std::size_t k = 0; k < kRule.dropped.size; ++k) {
        passes[static_cast<unsigned char>(kRule.dropped.bytes[k])] = true;
      }
      return passes;
    }();
    return kPasses[byte];
  }
}

// The walk over one chunk: the marks still to put, the next byte to copy, the output and the run.
struct TWalk {
  const char* in;
  std::uint64_t marks;
  // A bit past the chunk's last byte, where the walk stops; none for a whole chunk.
  std::uint64_t stop;
  std::size_t cursor;
  char* out;
  bool run;
};

// Copies the plain bytes up to the next mark and puts it; with no mark left, copies the plain
// bytes up to the end of the chunk and puts nothing. No branch on the kind of mark.
template <TSplitRule kRule>
inline void Step(TWalk& walk, const TPieces<kRule>& pieces) {
  const auto at = static_cast<std::size_t>(std::countr_zero(walk.marks | walk.stop));
  const bool marked = walk.marks != 0;
  walk.marks &= walk.marks - 1;
  CopyReach(walk.in + walk.cursor, walk.out);
  walk.out += at - walk.cursor;
  // An unmarked byte between the last mark and this one ends a run.
  const bool run = walk.run & (at == walk.cursor);
  const auto byte = static_cast<unsigned char>(marked ? walk.in[at] : 0);
  const std::uint64_t piece = pieces.Of(byte, run);
  const std::uint32_t bytes = TPieces<kRule>::Bytes(piece);
  std::memcpy(walk.out, &bytes, sizeof bytes);
  walk.out += TPieces<kRule>::Size(piece);
  walk.run = (byte == static_cast<unsigned char>(kRule.run_byte)) | (PassesRun<kRule>(byte) & run);
  walk.cursor = at + std::size_t{marked};
}

// Splits the first `size` (at most kChunk) bytes at `in`. Reads up to kChunkReach bytes from
// `in` and writes up to kCopyReach bytes past the result.
template <TSplitRule kRule, bool kDropLineEnds>
char* SplitChunk(const char* in, std::size_t size, char* out, const TPieces<kRule>& pieces,
                 bool& run) {
  std::uint64_t marks = Bits64<kRule.MarkBytes(kDropLineEnds)>(in);
  std::uint64_t stop = 0;
  if (size < kChunk) {
    marks &= (std::uint64_t{1} << size) - 1;
    stop = std::uint64_t{1} << size;
  }
  TWalk walk = {in, marks, stop, 0, out, run};
  while (walk.marks != 0) Step(walk, pieces);
  // The plain bytes after the last mark, and the run after the chunk.
  Step(walk, pieces);
  run = walk.run;
  return walk.out;
}

// Splits [in, end) into `out`, which needs room for what the bytes become, and for kCopyReach
// bytes at any place the output can reach while kChunkReach or more input bytes remain: each
// input byte left makes at least one output byte without kDropLineEnds, and has room for
// (1 + line_break.size) bytes with it.
template <TSplitRule kRule, bool kDropLineEnds>
char* SplitBytes(const char* in, const char* end, char* out, TLineBreak line_break,
                 bool& in_dollar_run) {
  const TPieces<kRule> pieces(line_break);
  bool run = in_dollar_run;
  while (static_cast<std::size_t>(end - in) >= kChunkReach) {
    out = SplitChunk<kRule, kDropLineEnds>(in, kChunk, out, pieces, run);
    in += kChunk;
  }
  out = mark_walk::SplitRest(in, static_cast<std::size_t>(end - in), out,
                             [&](const char* chunk, std::size_t size, char* chunk_out) {
                               return SplitChunk<kRule, kDropLineEnds>(chunk, size, chunk_out,
                                                                       pieces, run);
                             });
  in_dollar_run = run;
  return out;
}

template <TSplitRule kRule>
char* Split(const char* in, const char* end, char* out, TLineBreak line_break,
            bool& in_dollar_run) {
  return SplitBytes<kRule, false>(in, end, out, line_break, in_dollar_run);
}

template <TSplitRule kRule>
char* JoinAndSplit(const char* in, const char* end, char* out, TLineBreak line_break,
                   bool& in_dollar_run) {
  return SplitBytes<kRule, true>(in, end, out, line_break, in_dollar_run);
}

// The words' masks, in the form the shared walk takes them.
struct TWordVectors {
  static constexpr std::size_t kBlock = kCopyReach;
  static void CopyBlock(const char* from, char* to) { CopyReach(from, to); }
  template <TByteSet kBytes>
  static std::uint64_t Bits64(const char* from) {
    return scalar_kernel::Bits64<kBytes>(from);
  }
};

inline bool Everywhere() { return true; }

}  // namespace scalar_kernel

template <TSplitRule kRule>
constexpr TKernel ScalarKernelOf = {"scalar",
                                    scalar_kernel::Everywhere,
                                    mark_walk::Join<scalar_kernel::TWordVectors, kRule>,
                                    mark_walk::CountLineBreaks<scalar_kernel::TWordVectors, kRule>,
                                    scalar_kernel::Split<kRule>,
                                    scalar_kernel::JoinAndSplit<kRule>,
                                    kRule};

}  // namespace
}  // namespace splitta::conversion
