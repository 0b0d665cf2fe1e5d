// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/split_at_dots.h"

#include "conversion/char_model.h"
#include "conversion/huge_pages.h"

namespace splitta::conversion {
namespace {

constexpr std::size_t kHookInterval = 1000;
// Below this a result gains too little from huge pages to be worth the system call.
constexpr std::size_t kHugePageThreshold = 2 * kHugePage;

// Gives `result` `size` bytes, keeping what it holds; a large buffer gets its huge-page
// advice after it is allocated and before its new pages are first written.
void SizeResult(std::string& result, std::size_t size) {
  result.reserve(size);
  if (result.capacity() >= kHugePageThreshold) AdviseHugePages(result.data(), result.capacity());
  result.resize(size);
}

}  // namespace

std::string SplitAtDots(std::string_view source_text, const TLineEndStyleProvider& style,
                        const TProgressHook& hook, const TKernel& kernel) {
  const std::size_t size = source_text.size();
  const char* const text = source_text.data();
  std::size_t breaks_left = kernel.count_line_breaks(text, text + size);
  TLineBreak line_break = LineBreakBytes(style());

  // Sized for the style in force now; only a longer break chosen in a hook needs more.
  std::string result;
  SizeResult(result, size + breaks_left * line_break.size);

  std::size_t in = 0;
  std::size_t out = 0;
  bool in_dollar_run = true;
  // The first hook call comes before character 1000, after 999 characters.
  std::size_t hook_at = SkipChars(source_text, 0, kHookInterval - 1);
  for (;;) {
    // The piece up to the next hook position (or the end) in one style.
    char* const piece_out = result.data() + out;
    char* const piece_out_end =
        kernel.split(text + in, text + hook_at, piece_out, line_break, in_dollar_run);
    const auto written = static_cast<std::size_t>(piece_out_end - piece_out);
    breaks_left -= (written - (hook_at - in)) / line_break.size;
    out += written;
    in = hook_at;
    if (in == size) break;

    if (hook) hook();
    line_break = LineBreakBytes(style());
    const std::size_t needed = out + (size - in) + breaks_left * line_break.size;
    if (needed > result.size()) {
      result.resize(out);
      SizeResult(result, needed);
    }
    hook_at = SkipChars(source_text, in, kHookInterval);
  }
  result.resize(out);
  return result;
}

std::string SplitAtDots(std::string_view source_text, TLineEndStyle style,
                        const TProgressHook& hook, const TKernel& kernel) {
  return SplitAtDots(
      source_text, [style] { return style; }, hook, kernel);
}

}  // namespace splitta::conversion
