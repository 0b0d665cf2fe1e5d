// SPDX-License-Identifier: GPL-3.0-or-later
// The commonest sentence end, a full stop after a word with a space or line break and a word
// after it, without the general steps.
#include <cstddef>

#include "conversion/sentences/sentence_segmenter.h"
#include "conversion/sentences/text_scan.h"
#include "conversion/sentences/unicode_chars.h"

namespace splitta::conversion::sentences {

// Decides the full stop at `at`, inside an open sentence and outside lists, when white space
// with one line break at most and a word follow it; returns nullptr where the general steps
// must take it.
const char* TSentenceSegmenter::StopBeforeWord(const char* at) {
  if (static_cast<std::size_t>(end_ - at) <= 2 * kLookahead || *at != '.' || !IsAttached(at) ||
      !IsWhiteSpace(at[1]) || !ContentMatters(TBefore::kStop)) {
    return nullptr;
  }
  const TSimpleGap simple = SimpleGapAt(at + 1, end_);
  if (static_cast<std::size_t>(end_ - simple.end) < kLookahead || !StartsWord(simple.end, end_)) {
    return nullptr;
  }
  const TTextAfter text_after =
      kAsciiRoles[static_cast<unsigned char>(*simple.end)] == TCharRole::kLower
          ? TTextAfter{TAfter::kLowercase}
          : TTextAfter{TAfter::kCapital, simple.end};
  return Conclude(at, at + 1, TGap{simple.end, simple.line_breaks, true}, text_after,
                  TBefore::kStop, true);
}

}  // namespace splitta::conversion::sentences
