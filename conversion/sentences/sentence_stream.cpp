// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/sentence_stream.h"

#include <algorithm>
#include <cstring>

namespace splitta::conversion::sentences {

TSentenceStream::TSentenceStream(TLineEndStyle style, std::string_view language)
    : segmenter_(LineBreakOf(style), WordsOf(language)),
      line_break_size_(LineBreakOf(style).size()) {}

std::string_view TSentenceStream::Feed(std::string_view block) {
  const std::span<char> room = Room(block.size());
  if (!block.empty()) std::memcpy(room.data(), block.data(), block.size());
  return FeedRoom(block.size());
}

std::span<char> TSentenceStream::Room(std::size_t size) {
  // What was segmented is dropped, but for the bytes a decision may look back at.
  const std::size_t dropped = next_ > kLookBehind ? next_ - kLookBehind : 0;
  if (dropped != 0) {
    std::memmove(window_.get(), window_.get() + dropped, window_size_ - dropped);
    window_size_ -= dropped;
    window_offset_ += dropped;
    next_ -= dropped;
  }
  if (window_size_ + size > window_room_) {
    // Twice the block at least: the bytes held back between blocks are few, so on most texts
    // this is the window's one allocation. Each allocation is fresh memory, and every page of
    // it is a fault the first time it is written.
    const std::size_t room = std::max({window_size_ + size, 2 * window_room_, 2 * size});
    // The segmenter may read a little past the window: those bytes are there too.
    auto larger = std::make_unique_for_overwrite<char[]>(room + TSentenceSegmenter::kCopiedPast);
    std::memset(larger.get() + room, 0, TSentenceSegmenter::kCopiedPast);
    if (window_size_ != 0) std::memcpy(larger.get(), window_.get(), window_size_);
    window_ = std::move(larger);
    window_room_ = room;
  }
  return {window_.get() + window_size_, window_room_ - window_size_};
}

std::string_view TSentenceStream::FeedRoom(std::size_t size) {
  window_size_ += size;
  output_size_ = 0;
  Segment(TTextEnd::kMayGoOn);
  if (window_size_ - next_ > kMostHeld) Segment(TTextEnd::kCut);
  return {output_.get(), output_size_};
}

std::string_view TSentenceStream::Finish() {
  output_size_ = 0;
  Segment(TTextEnd::kEnds);
  return {output_.get(), output_size_};
}

void TSentenceStream::Segment(TTextEnd text_end) {
  const std::size_t needed =
      output_size_ + TSentenceSegmenter::MostWritten(window_size_ - next_, line_break_size_);
  if (needed > output_room_) {
    // Room for all the window can hold, which most texts never outgrow (see Room).
    const std::size_t room = std::max(
        needed, output_size_ + TSentenceSegmenter::MostWritten(window_room_, line_break_size_));
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    if (output_size_ != 0) std::memcpy(larger.get(), output_.get(), output_size_);
    output_ = std::move(larger);
    output_room_ = room;
  }
  const auto segmented =
      segmenter_.Segment(std::string_view(window_.get(), window_size_), window_offset_, next_,
                         text_end, output_.get() + output_size_);
  next_ = segmented.next;
  output_size_ += segmented.written;
}

}  // namespace splitta::conversion::sentences
