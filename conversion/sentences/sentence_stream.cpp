// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/sentence_stream.h"

namespace splitta::conversion::sentences {

TSentenceStream::TSentenceStream(TLineEndStyle style, std::string_view language)
    : segmenter_(LineBreakOf(style), WordsOf(language)) {}

void TSentenceStream::Feed(std::string_view block, std::string& out) {
  const std::size_t dropped = next_ > kLookBehind ? next_ - kLookBehind : 0;
  window_.erase(0, dropped);
  window_offset_ += dropped;
  next_ -= dropped;
  window_.append(block);
  Segment(TTextEnd::kMayGoOn, out);
  if (window_.size() - next_ > kMostHeld) Segment(TTextEnd::kCut, out);
}

void TSentenceStream::Finish(std::string& out) { Segment(TTextEnd::kEnds, out); }

void TSentenceStream::Segment(TTextEnd text_end, std::string& out) {
  next_ = segmenter_.Segment(window_, window_offset_, next_, text_end, out);
}

}  // namespace splitta::conversion::sentences
