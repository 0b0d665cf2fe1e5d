// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "conversion/line_end_style.h"
#include "conversion/sentences/sentence_segmenter.h"

namespace splitta::conversion::sentences {

// Puts each sentence of a text that arrives in blocks on a line of its own (see
// TSentenceSegmenter), in constant memory. Blocks may be cut anywhere, also inside a
// character, a CR LF pair or the words a decision looks at: the output is the same as for the
// whole text at once. Only a run of white space, dots or closing marks longer than
// kMostHeld bytes, which no decision can wait for, is decided with the part held.
class TSentenceStream {
 public:
  // `language` is a language tag such as "en"; see WordsOf.
  TSentenceStream(TLineEndStyle style, std::string_view language);

  // The most bytes held back between blocks.
  static constexpr std::size_t kMostHeld = std::size_t{256} * 1024;

  // What the next block of the text makes of the sentences so far; valid until the next call.
  std::string_view Feed(std::string_view block);

  // Room for at least `size` bytes of the next block, to read it into without a copy; then
  // FeedRoom(bytes read) is Feed of them. Valid until the next call.
  std::span<char> Room(std::size_t size);
  std::string_view FeedRoom(std::size_t size);

  // The rest, once the text has ended; valid until the stream goes.
  std::string_view Finish();

  // How many bytes of the text are held now: those not yet segmented and a few before them.
  std::size_t HeldBytes() const { return window_size_; }

 private:
  // Segments what is held, and appends the output to the output of this call so far.
  void Segment(TTextEnd text_end);

  TSentenceSegmenter segmenter_;
  std::size_t line_break_size_;
  // The bytes not yet segmented, and up to kLookBehind bytes before them.
  std::unique_ptr<char[]> window_;
  std::size_t window_size_ = 0;
  std::size_t window_room_ = 0;
  std::uint64_t window_offset_ = 0;  // the offset in the text of window_[0]
  std::size_t next_ = 0;             // the first byte of window_ not segmented
  std::unique_ptr<char[]> output_;
  std::size_t output_room_ = 0;
  std::size_t output_size_ = 0;
};

}  // namespace splitta::conversion::sentences
