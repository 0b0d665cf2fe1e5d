// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "conversion/line_end_style.h"
#include "conversion/split_rule.h"

// The kernels: the byte loops of joining and splitting, one set per kind of processor. Each
// kernel offers the same operations under the same buffer contract; the engine calls them
// through the kernel chosen once when the program starts, or through one it is given.
namespace splitta::conversion {

// A line break in a form the kernels write without a loop.
struct TLineBreak {
  char first = '\n';
  char second = '\0';
  std::size_t size = 1;  // 1 or 2
};

constexpr TLineBreak LineBreakBytes(TLineEndStyle style) {
  const std::string_view bytes = LineBreakOf(style);
  return {bytes[0], bytes.size() > 1 ? bytes[1] : '\0', bytes.size()};
}

// The buffer contract, the same for every kernel: an operation reads the input bytes
// [in, end) and nothing else, writes only inside the room its description gives `out`, and
// returns the end of what it wrote.
//
// A kernel applies one rule (split_rule.h): the program's kernels kSplitRule. `in_dollar_run`
// says whether a run byte ("$") read now continues a run and so gets no line break. It is true
// before the first byte of a text, whose run byte gets none either, and is left as it stands
// after the last byte read, so that a text can be handed over in pieces.
struct TKernel {
  // The name that SPLITTA_KERNEL and --version use.
  std::string_view name;
  // Whether this processor and its operating system can run the kernel.
  bool (*supported)();
  // Copies the bytes that are not dropped (CR and LF), in order. Room: as many bytes as the input
  // has; `out` may be `in` itself or lie before it.
  char* (*join)(const char* in, const char* end, char* out);
  // The number of line breaks the text [in, end) gets when split on its own.
  std::size_t (*count_line_breaks)(const char* in, const char* end);
  // Splits an input that holds no dropped byte. Room: exactly the result.
  char* (*split)(const char* in, const char* end, char* out, TLineBreak line_break,
                 bool& in_dollar_run);
  // Joins and splits in one go. Room: (1 + line_break.size) bytes per input byte.
  char* (*join_and_split)(const char* in, const char* end, char* out, TLineBreak line_break,
                          bool& in_dollar_run);
  // The rule the kernel applies.
  TSplitRule rule;
};

// The plain kernel, which runs on every processor: the yardstick of the fast ones, which must
// give its bytes.
const TKernel& ScalarKernel();

// Every kernel this build has, from the plainest to the fastest: the scalar one always, and
// those of the processor architecture it was built for.
std::span<const TKernel* const> BuiltKernels();

// The fastest built kernel this processor runs.
const TKernel& BestKernel();

// The kernel that SPLITTA_KERNEL names, or BestKernel() when it is unset or empty; nullptr
// with the reason in `problem` when no built kernel has that name or this processor cannot
// run it.
const TKernel* KernelFromEnvironment(std::string& problem);

// The kernel the engine uses unless it is given one: KernelFromEnvironment's, or BestKernel()
// when that has a problem (the programs report it and stop first). Chosen on the first call.
const TKernel& ActiveKernel();

}  // namespace splitta::conversion
