// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/line_end_style.h"
#include "conversion/split_at_dots.h"
#include "conversion/split_rule.h"

// A plain model of the character division and of the splitting, written for clarity and not
// for speed: the oracle that the fast engine is compared against. It uses nothing of the
// engine but its types.
namespace splitta::testing {

// The length of the character at byte `start`, decided by its first byte as the table of
// leads says. `start` must be below text.size().
std::size_t ReferenceCharByteLength(std::string_view text, std::size_t start);

// A text divided into its characters once, so that any position can be looked up.
class TReferenceChars {
 public:
  explicit TReferenceChars(std::string_view text);

  std::size_t Count() const { return starts_.size(); }
  // Positions 0 and 1 give the first character; positions past the last give "".
  std::string_view At(std::size_t position) const;
  // The byte where the character at `position` (1 to Count()) begins.
  std::size_t StartOf(std::size_t position) const { return starts_[position - 1]; }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

std::size_t ReferenceCharCount(std::string_view text);
std::string_view ReferenceCharAt(std::string_view text, std::size_t position);

// What one run of the model did.
struct TReferenceSplit {
  std::string result;
  // The character positions before which the hook was called, in order.
  std::vector<std::size_t> hook_positions;
  // The style read for each line break, in the order the breaks were written.
  std::vector<conversion::TLineEndStyle> styles_read;
};

// Walks the positions 1 to CharCount one by one, comparing each character with the one before
// it, reading the style at every line break and calling the hook before every multiple of
// 1000. An empty hook is not called. `rule` gives the bytes: a break after each of
// rule.breaks_after, and before rule.run_byte where the character before is another.
TReferenceSplit ReferenceSplitAtDots(std::string_view text,
                                     const conversion::TLineEndStyleProvider& style,
                                     const conversion::TProgressHook& hook,
                                     const conversion::TSplitRule& rule = conversion::kSplitRule);

// Drops every CR and LF byte (every byte of rule.dropped).
std::string WithoutLineEnds(std::string_view raw,
                            const conversion::TSplitRule& rule = conversion::kSplitRule);

}  // namespace splitta::testing
