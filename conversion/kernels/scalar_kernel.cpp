// SPDX-License-Identifier: GPL-3.0-or-later
// How the scalar kernel encodes the rule: 64 input bytes at a time, a 64-bit mask (one bit per
// byte) marks every ".", "$", and dropped CR and LF, found with plain 64-bit arithmetic on eight
// 8-byte words. The bytes between marks are copied as they are; each mark is put from a small
// table, looked up by the byte and by whether a run of "$" goes on before it: a "." with a line
// break after it, a "$" with one before it where it starts a run, a line end as nothing. A run
// goes on before a mark when the mark before it was a "$", or a line end with the run going on
// before it, and no unmarked byte lies between them (InDollarRunAfter, with line ends dropped).
#include "conversion/kernels/scalar_kernel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Plain code, for every processor.
#define SPLITTA_MARK_WALK_TARGET
#include "conversion/kernels/mark_walk.h"

namespace splitta::conversion {
namespace {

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
std::uint64_t LoadWord(const char* from) {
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

// The top bit of each lane of `word` whose byte is one of `bytes` (all ASCII). Adding 0x7F to
// the low 7 bits of a lane sets its top bit unless they are all zero, and carries out of no
// lane; so a lane's top bit stays clear in that sum for some byte of `bytes`, and in `word`,
// only where the lane holds that byte.
template <char... kBytes>
std::uint64_t LanesOfAny(std::uint64_t word) {
  static_assert(((kBytes >= 0) && ...));
  const std::uint64_t low = word & kLow7Bits;
  const std::uint64_t differ =
      (... & ((low ^ (0x0101010101010101u * static_cast<unsigned char>(kBytes))) + kLow7Bits));
  return ~(differ | word) & kTopBits;
}

// One bit per byte of the 64 at `from` that is one of `bytes`.
template <char... kBytes>
std::uint64_t Bits64(const char* from) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < kChunk; k += kWord) {
    bits |= ((LanesOfAny<kBytes...>(LoadWord(from + k)) * kGatherTopBits) >> 56) << k;
  }
  return bits;
}

void CopyReach(const char* from, char* to) { std::memcpy(to, from, kCopyReach); }

// The pieces of the marks for one line break, by the mark's byte and the run before it. The
// four marked bytes differ in their low 4 bits, and none has them all zero: entry 0 is the
// piece of no mark at all. A piece is up to 3 bytes, stored as 4 at once (bits 0-31), and its
// size (bits 32-39).
class TPieces {
 public:
  explicit TPieces(TLineBreak line_break) {
    const std::uint64_t first = static_cast<unsigned char>(line_break.first);
    const std::uint64_t second = static_cast<unsigned char>(line_break.second);
    const std::uint64_t size = line_break.size;
    for (const bool run : {false, true}) {
      // Line ends and no mark are nothing: the zero of the table.
      pieces_[Index('.', run)] = Piece('.' | first << 8 | second << 16, 1 + size);
      pieces_[Index('$', run)] =
          run ? Piece('$', 1)
              : Piece(first | second << 8 | std::uint64_t{'$'} << (8 * size), 1 + size);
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
inline void Step(TWalk& walk, const TPieces& pieces) {
  const auto at = static_cast<std::size_t>(std::countr_zero(walk.marks | walk.stop));
  const bool marked = walk.marks != 0;
  walk.marks &= walk.marks - 1;
  CopyReach(walk.in + walk.cursor, walk.out);
  walk.out += at - walk.cursor;
  // An unmarked byte between the last mark and this one ends a run.
  const bool run = walk.run & (at == walk.cursor);
  const auto byte = static_cast<unsigned char>(marked ? walk.in[at] : 0);
  const std::uint64_t piece = pieces.Of(byte, run);
  const std::uint32_t bytes = TPieces::Bytes(piece);
  std::memcpy(walk.out, &bytes, sizeof bytes);
  walk.out += TPieces::Size(piece);
  // A run goes on after a "$", and past a line end or the chunk's end (no mark) as before it.
  walk.run = (byte == '$') | ((byte < ' ') & run);
  walk.cursor = at + std::size_t{marked};
}

// Splits the first `size` (at most kChunk) bytes at `in`. Reads up to kChunkReach bytes from
// `in` and writes up to kCopyReach bytes past the result.
template <bool kDropLineEnds>
char* SplitChunk(const char* in, std::size_t size, char* out, const TPieces& pieces, bool& run) {
  std::uint64_t marks = kDropLineEnds ? Bits64<'.', '$', '\r', '\n'>(in) : Bits64<'.', '$'>(in);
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
template <bool kDropLineEnds>
char* SplitBytes(const char* in, const char* end, char* out, TLineBreak line_break,
                 bool& in_dollar_run) {
  const TPieces pieces(line_break);
  bool run = in_dollar_run;
  while (static_cast<std::size_t>(end - in) >= kChunkReach) {
    out = SplitChunk<kDropLineEnds>(in, kChunk, out, pieces, run);
    in += kChunk;
  }
  out =
      mark_walk::SplitRest(in, static_cast<std::size_t>(end - in), out,
                           [&](const char* chunk, std::size_t size, char* chunk_out) {
                             return SplitChunk<kDropLineEnds>(chunk, size, chunk_out, pieces, run);
                           });
  in_dollar_run = run;
  return out;
}

char* Split(const char* in, const char* end, char* out, TLineBreak line_break,
            bool& in_dollar_run) {
  return SplitBytes<false>(in, end, out, line_break, in_dollar_run);
}

char* JoinAndSplit(const char* in, const char* end, char* out, TLineBreak line_break,
                   bool& in_dollar_run) {
  return SplitBytes<true>(in, end, out, line_break, in_dollar_run);
}

// The words' masks, in the form the shared walk takes them.
struct TWordVectors {
  static constexpr std::size_t kBlock = kCopyReach;
  static void CopyBlock(const char* from, char* to) { CopyReach(from, to); }
  template <char... kBytes>
  static std::uint64_t Bits64(const char* from) {
    return conversion::Bits64<kBytes...>(from);
  }
};

bool Everywhere() { return true; }

constexpr TKernel kScalarKernel = {
    "scalar", Everywhere,  mark_walk::Join<TWordVectors>, mark_walk::CountLineBreaks<TWordVectors>,
    Split,    JoinAndSplit};

}  // namespace

const TKernel& ScalarKernel() { return kScalarKernel; }

bool PieceBreaksBefore(std::string_view raw, bool in_dollar_run) {
  const auto first = std::find_if_not(raw.begin(), raw.end(), IsLineEnd);
  // Split on its own, the piece had a run going on before its first byte.
  return first != raw.end() && BreaksBefore(*first, in_dollar_run) && !BreaksBefore(*first, true);
}

bool InDollarRunAfterPiece(std::string_view raw, bool in_dollar_run) {
  const auto last = std::find_if_not(raw.rbegin(), raw.rend(), IsLineEnd);
  return last == raw.rend() ? in_dollar_run : InDollarRunAfter(*last);
}

}  // namespace splitta::conversion
