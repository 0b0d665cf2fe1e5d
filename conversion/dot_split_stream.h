// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/kernel.h"
#include "conversion/line_end_style.h"

namespace splitta::conversion {

// Joins and splits a raw input that arrives in blocks, in one pass: CR and LF bytes are
// dropped and the rest is split as SplitAtDots splits the joined text, with one style and no
// hook. Blocks may be cut anywhere, also inside a run of "$", a CR LF pair or a character;
// the output is the same as for the whole input at once.
//
// Blocks may also be converted apart, each by a fresh stream of its own (which converts as if a
// run of "$" went on before it), and be put together in order by one stream through
// BreakBeforeBlock: the same output, while the blocks are converted in any order.
class TDotSplitStream {
 public:
  explicit TDotSplitStream(TLineEndStyle style, const TKernel& kernel = ActiveKernel())
      : kernel_(kernel), line_break_(LineBreakBytes(style)), style_(style) {}

  // The most that Feed can write for a block of `input_size` bytes: one byte and one line
  // break per input byte (a block of full stops), so 2 bytes per input byte for LF or CR and 3
  // for CR LF. A buffer of MaxOutputSize(block size) bytes can be reused for every block.
  std::size_t MaxOutputSize(std::size_t input_size) const {
    return input_size * (1 + line_break_.size);
  }

  // Converts the next block of the input into `out`, which must have room for
  // MaxOutputSize(block.size()) bytes, and returns the number of bytes written.
  std::size_t Feed(std::string_view block, char* out) {
    const char* const begin = block.data();
    return static_cast<std::size_t>(
        kernel_.join_and_split(begin, begin + block.size(), out, line_break_, in_dollar_run_) -
        out);
  }

  // For the next raw block of the input, converted apart by a fresh stream: the line break to
  // put in front of its output (empty where it needs none), given the blocks before it, which
  // were passed here in order.
  std::string_view BreakBeforeBlock(std::string_view raw_block) {
    const TSplitRule& rule = kernel_.rule;
    const bool breaks = rule.PieceBreaksBefore(raw_block, in_dollar_run_);
    in_dollar_run_ = rule.InRunAfterPiece(raw_block, in_dollar_run_);
    return breaks ? LineBreakOf(style_) : std::string_view();
  }

 private:
  const TKernel& kernel_;
  TLineBreak line_break_;
  TLineEndStyle style_;
  // Whether the next "$" continues a run of "$": true until the first joined byte.
  bool in_dollar_run_ = true;
};

}  // namespace splitta::conversion
