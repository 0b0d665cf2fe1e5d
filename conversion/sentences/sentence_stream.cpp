// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/sentence_stream.h"

#include <cstring>

namespace splitta::conversion::sentences {

TSentenceStream::TSentenceStream(TLineEndStyle style, std::string_view language)
    : segmenter_(LineBreakOf(style), WordsOf(language)),
      line_break_size_(LineBreakOf(style).size()) {}

std::string_view TSentenceStream::Feed(std::string_view block) {
  const std::size_t dropped = next_ > kLookBehind ? next_ - kLookBehind : 0;
  window_.erase(0, dropped);
  window_offset_ += dropped;
  next_ -= dropped;
  window_.append(block);
  output_size_ = 0;
  Segment(TTextEnd::kMayGoOn);
  if (window_.size() - next_ > kMostHeld) Segment(TTextEnd::kCut);
  return {output_.get(), output_size_};
}

std::string_view TSentenceStream::Finish() {
  output_size_ = 0;
  Segment(TTextEnd::kEnds);
  return {output_.get(), output_size_};
}

void TSentenceStream::Segment(TTextEnd text_end) {
  const std::size_t room =
      output_size_ + TSentenceSegmenter::MostWritten(window_.size() - next_, line_break_size_);
  if (room > output_room_) {
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    if (output_size_ != 0) std::memcpy(larger.get(), output_.get(), output_size_);
    output_ = std::move(larger);
    output_room_ = room;
  }
  const auto segmented =
      segmenter_.Segment(window_, window_offset_, next_, text_end, output_.get() + output_size_);
  next_ = segmented.next;
  output_size_ += segmented.written;
}

}  // namespace splitta::conversion::sentences
