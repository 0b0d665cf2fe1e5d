// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/kernels/scalar_kernel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace splitta::conversion {
namespace {

char* PutLineBreak(char* out, TLineBreak line_break) {
  out[0] = line_break.first;
  if (line_break.size == 2) out[1] = line_break.second;
  return out + line_break.size;
}

// One joined byte, with the line breaks the rule gives it.
char* PutByte(char byte, char* out, TLineBreak line_break, bool& in_dollar_run) {
  if (BreaksBefore(byte, in_dollar_run)) out = PutLineBreak(out, line_break);
  *out++ = byte;
  if (BreaksAfter(byte)) out = PutLineBreak(out, line_break);
  in_dollar_run = InDollarRunAfter(byte);
  return out;
}

// Most bytes of a text are none that the rule acts on, so the loops below skip words of 8 such
// bytes whole, found with plain 64-bit arithmetic: each byte is a lane of the word.
constexpr std::size_t kWord = 8;
constexpr std::uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7Fu;

std::uint64_t LoadWord(const char* from) {
  std::uint64_t word;
  std::memcpy(&word, from, kWord);
  return word;
}

// The top bit of each lane of `word` whose byte is `byte`: a lane that the exclusive or makes
// zero is the only one whose top bit stays clear below, and no sum carries out of its lane.
std::uint64_t LanesOf(std::uint64_t word, char byte) {
  const std::uint64_t zero_where_equal =
      word ^ (0x0101010101010101u * static_cast<unsigned char>(byte));
  return ~(((zero_where_equal & kLow7Bits) + kLow7Bits) | zero_where_equal | kLow7Bits);
}

// The top bit of each lane of `word` whose byte is one of `bytes`.
template <char... kBytes>
std::uint64_t LanesOfAny(std::uint64_t word) {
  return (... | LanesOf(word, kBytes));
}

// Whether any byte of the word is one of `bytes`.
template <char... kBytes>
bool AnyOf(std::uint64_t word) {
  return LanesOfAny<kBytes...>(word) != 0;
}

char* Join(const char* in, const char* end, char* out) {
  for (; end - in >= static_cast<std::ptrdiff_t>(kWord); in += kWord) {
    if (!AnyOf<'\r', '\n'>(LoadWord(in))) {
      std::memmove(out, in, kWord);
      out += kWord;
      continue;
    }
    for (std::size_t k = 0; k < kWord; ++k) {
      if (!IsLineEnd(in[k])) *out++ = in[k];
    }
  }
  for (; in != end; ++in) {
    if (!IsLineEnd(*in)) *out++ = *in;
  }
  return out;
}

std::size_t CountLineBreaks(const char* in, const char* end) {
  std::size_t count = 0;
  bool in_dollar_run = true;
  for (; end - in >= static_cast<std::ptrdiff_t>(kWord); in += kWord) {
    if (!AnyOf<'.', '$'>(LoadWord(in))) {
      in_dollar_run = InDollarRunAfter(in[kWord - 1]);
      continue;
    }
    for (std::size_t k = 0; k < kWord; ++k) {
      count += LineBreaksOf(in[k], in_dollar_run);
      in_dollar_run = InDollarRunAfter(in[k]);
    }
  }
  for (; in != end; ++in) {
    count += LineBreaksOf(*in, in_dollar_run);
    in_dollar_run = InDollarRunAfter(*in);
  }
  return count;
}

// With kDropLineEnds, CR and LF bytes are dropped first.
template <bool kDropLineEnds>
char* SplitBytes(const char* in, const char* end, char* out, TLineBreak line_break,
                 bool& in_dollar_run) {
  const auto put = [&](char byte) {
    if (!(kDropLineEnds && IsLineEnd(byte))) out = PutByte(byte, out, line_break, in_dollar_run);
  };
  // The bytes between those the rule acts on are copied a word at a time, which writes up to a
  // word past them: the next word's bytes have room for that, at least one byte each.
  const auto lane_at = [](std::uint64_t lanes) {
    return lanes == 0 ? kWord : static_cast<std::size_t>(std::countr_zero(lanes)) / kWord;
  };
  for (; end - in >= static_cast<std::ptrdiff_t>(2 * kWord); in += kWord) {
    const std::uint64_t word = LoadWord(in);
    std::uint64_t acted_on =
        kDropLineEnds ? LanesOfAny<'.', '$', '\r', '\n'>(word) : LanesOfAny<'.', '$'>(word);
    std::memcpy(out, in, kWord);
    std::size_t next = lane_at(acted_on);
    out += next;
    // A byte the rule keeps as it is ends a run of "$".
    in_dollar_run = in_dollar_run && next == 0;
    while (acted_on != 0) {
      const std::size_t at = next;
      acted_on &= acted_on - 1;
      next = lane_at(acted_on);
      put(in[at]);
      std::memcpy(out, in + at + 1, kWord);
      out += next - at - 1;
      in_dollar_run = in_dollar_run && next == at + 1;
    }
  }
  for (; in != end; ++in) put(*in);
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

bool Everywhere() { return true; }

constexpr TKernel kScalarKernel = {"scalar",        Everywhere, Join,
                                   CountLineBreaks, Split,      JoinAndSplit};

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
