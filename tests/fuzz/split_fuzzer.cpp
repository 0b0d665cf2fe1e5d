// SPDX-License-Identifier: GPL-3.0-or-later
// Coverage-guided comparison of the fast engine with the plain model.
//
// An input is an 8-byte header followed by the raw text (which may hold CR and LF). The first
// four header bytes seed the styles that the provider answers, one per hook call; the last
// four seed the block cuts of the stream and of the kernel's pieces, and the positions sampled
// for the character model. Every check that depends on the kernel runs under each kernel of the
// build that the processor runs, with the same cuts. Any difference is printed with its first
// differing offset and the kernel's name, then the process traps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/char_model.h"
#include "conversion/dot_split_stream.h"
#include "conversion/kernel.h"
#include "conversion/line_end_style.h"
#include "conversion/line_join.h"
#include "conversion/split_at_dots.h"
#include "tests/support/exact_bytes.h"
#include "tests/support/reference_split.h"

namespace splitta::conversion {
namespace {

using testing::TExactBytes;
using enum TLineEndStyle;

constexpr std::size_t kHeaderSize = 8;
constexpr TLineEndStyle kStyles[] = {lesLinux, lesWindows, lesMacOS};

// SplitMix64: a small generator whose whole state the header gives.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform enough in [low, high] for cutting and sampling.
  std::size_t Between(std::size_t low, std::size_t high) {
    return low + static_cast<std::size_t>(Next() % (high - low + 1));
  }

 private:
  std::uint64_t state_;
};

void PrintHexAround(const char* label, std::string_view bytes, std::size_t at) {
  const std::size_t from = at > 8 ? at - 8 : 0;
  const std::size_t to = std::min(bytes.size(), at + 9);
  std::fprintf(stderr, "  %s (%zu bytes) from offset %zu:", label, bytes.size(), from);
  for (std::size_t k = from; k < to; ++k) {
    std::fprintf(stderr, k == at ? " [%02x]" : " %02x", static_cast<unsigned char>(bytes[k]));
  }
  std::fprintf(stderr, "\n");
}

void Fail() {
  std::fflush(stderr);
  __builtin_trap();
}

// The kernel being checked, named in every report of a difference.
const TKernel* kernel_in_use = nullptr;

std::string KernelInUse() {
  return kernel_in_use == nullptr ? "no kernel" : std::string(kernel_in_use->name) + " kernel";
}

void CheckSameBytes(const char* what, std::string_view want, std::string_view got) {
  if (want == got) return;
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  std::fprintf(stderr, "MISMATCH in %s (%s): first differing offset %zu\n", what,
               KernelInUse().c_str(), at);
  PrintHexAround("want", want, at);
  PrintHexAround("got ", got, at);
  Fail();
}

void CheckSameNumber(const char* what, std::size_t want, std::size_t got, std::size_t where) {
  if (want == got) return;
  std::fprintf(stderr, "MISMATCH in %s (%s) at %zu: want %zu, got %zu\n", what,
               KernelInUse().c_str(), where, want, got);
  Fail();
}

// Styles answered by the provider: schedule[k] after k hook calls, the same for the engine and
// the model since both runs keep their own count.
class StyleSchedule {
 public:
  // With `always_change`, each style differs from the one before it, so the line breaks on
  // either side of every hook call show where the call was made.
  StyleSchedule(std::uint64_t seed, bool always_change) {
    Random random(seed);
    std::size_t current = random.Between(0, 2);
    for (int k = 0; k < 32; ++k) {
      schedule_.push_back(kStyles[current]);
      current = always_change ? (current + random.Between(1, 2)) % 3 : random.Between(0, 2);
    }
  }

  // A provider and a hook that share a fresh hook count.
  struct Run {
    std::shared_ptr<std::size_t> hooks = std::make_shared<std::size_t>(0);
    TLineEndStyleProvider style;
    TProgressHook hook;
  };
  Run Start() const {
    Run run;
    run.style = [schedule = schedule_, hooks = run.hooks] {
      return schedule[*hooks % schedule.size()];
    };
    run.hook = [hooks = run.hooks] { ++*hooks; };
    return run;
  }

 private:
  std::vector<TLineEndStyle> schedule_;
};

void CheckSplit(const TKernel& kernel, const char* what, std::string_view text,
                const StyleSchedule& styles) {
  const StyleSchedule::Run fast = styles.Start();
  const StyleSchedule::Run model = styles.Start();
  const TExactBytes exact(text);
  const std::string got = SplitAtDots(exact.View(), fast.style, fast.hook, kernel);
  const testing::TReferenceSplit want =
      testing::ReferenceSplitAtDots(text, model.style, model.hook);
  CheckSameBytes(what, want.result, got);
  CheckSameNumber("hook calls", want.hook_positions.size(), *fast.hooks, 0);
  // The model calls the hook before every 1000th character and nowhere else.
  const std::size_t chars = testing::ReferenceCharCount(text);
  CheckSameNumber("model hook calls", chars / 1000, want.hook_positions.size(), chars);
  for (std::size_t k = 0; k < want.hook_positions.size(); ++k) {
    CheckSameNumber("model hook position", (k + 1) * 1000, want.hook_positions[k], k);
  }
}

// The same character division, with every ASCII byte other than "$" made a ".": a line break
// then sits at nearly every character, so a hook call made one character early or late shows
// in the style of a break.
std::string DenseInMarks(std::string_view text) {
  std::string dense(text);
  for (char& byte : dense) {
    if (static_cast<unsigned char>(byte) < 0x80 && byte != '$') byte = '.';
  }
  return dense;
}

void CheckCharModel(std::string_view text, Random& random) {
  const TExactBytes exact(text);
  const std::string_view view = exact.View();
  const testing::TReferenceChars chars(text);
  CheckSameNumber("CharCount", chars.Count(), CharCount(view), 0);
  for (std::size_t start = 0; start < text.size(); ++start) {
    CheckSameNumber("CharByteLength", testing::ReferenceCharByteLength(text, start),
                    CharByteLength(view, start), start);
  }
  // CharAt and SkipChars walk from a start, so a sample of places keeps a run short.
  const std::size_t count = chars.Count();
  std::vector<std::size_t> positions = {0, 1, count, count + 1};
  for (int k = 0; k < 24; ++k) positions.push_back(random.Between(0, count + 1));
  for (const std::size_t position : positions) {
    CheckSameBytes("CharAt", chars.At(position), CharAt(view, position));
  }
  for (int k = 0; k < 24 && count > 0; ++k) {
    const std::size_t from = random.Between(1, count);
    const std::size_t skip = random.Between(0, count + 1 - from + 2);
    const std::size_t want = from + skip <= count ? chars.StartOf(from + skip) : text.size();
    CheckSameNumber("SkipChars", want, SkipChars(view, chars.StartOf(from), skip),
                    chars.StartOf(from));
  }
}

void CheckStream(const TKernel& kernel, std::string_view raw, TLineEndStyle style, Random& random) {
  TDotSplitStream stream(style, kernel);
  std::string got;
  for (std::size_t at = 0; at < raw.size();) {
    // Mostly tiny blocks, so that "$" runs, CR LF pairs and characters are cut everywhere.
    const std::size_t kind = random.Between(0, 9);
    const std::size_t length = kind < 5 ? random.Between(0, 4)
                               : kind < 9
                                   ? random.Between(5, 64)
                                   : random.Between(65, std::max<std::size_t>(65, raw.size()));
    const TExactBytes block(raw.substr(at, length));
    const std::size_t room = stream.MaxOutputSize(block.View().size());
    const auto out = std::make_unique_for_overwrite<char[]>(room);
    const std::size_t written = stream.Feed(block.View(), out.get());
    if (written > room) {
      std::fprintf(stderr, "MISMATCH (%s): block at %zu wrote %zu bytes into room for %zu\n",
                   KernelInUse().c_str(), at, written, room);
      Fail();
    }
    got.append(out.get(), written);
    at += block.View().size();
  }
  const std::string want =
      testing::ReferenceSplitAtDots(testing::WithoutLineEnds(raw), [style] { return style; }, {})
          .result;
  CheckSameBytes("TDotSplitStream", want, got);
}

void CheckDropLineBreaks(const TKernel& kernel, std::string_view raw) {
  std::string want;
  for (const char byte : raw) {
    if (byte != '\r' && byte != '\n') want += byte;
  }
  const auto data = std::make_unique_for_overwrite<char[]>(raw.size());
  if (!raw.empty()) std::memcpy(data.get(), raw.data(), raw.size());
  const std::size_t kept = DropLineBreaks(data.get(), raw.size(), kernel);
  CheckSameBytes("DropLineBreaks", want, {data.get(), std::min(kept, raw.size())});
  CheckSameNumber("DropLineBreaks size", want.size(), kept, 0);
}

// The kernel's split called directly on the joined text, in two pieces cut at a random place,
// into a heap block of exactly the result's size: the address sanitizer sees a byte written
// past it, also by a masked vector store. The count of line breaks must agree with it.
void CheckKernelSplit(const TKernel& kernel, std::string_view raw, TLineEndStyle style,
                      Random& random) {
  const std::string joined = testing::WithoutLineEnds(raw);
  const std::string want =
      testing::ReferenceSplitAtDots(joined, [style] { return style; }, {}).result;
  const TExactBytes in(joined);
  const char* const begin = in.View().data();
  const char* const end = begin + joined.size();
  const char* const cut = begin + random.Between(0, joined.size());
  const auto out = std::make_unique_for_overwrite<char[]>(want.size());
  const TLineBreak line_break = LineBreakBytes(style);
  bool in_dollar_run = true;
  const auto split = [&](const char* from, const char* to, char* into) {
    return kernel.split(from, to, into, line_break, in_dollar_run);
  };
  char* const written_end = split(cut, end, split(begin, cut, out.get()));
  const auto written = static_cast<std::size_t>(written_end - out.get());
  CheckSameNumber("kernel split size", want.size(), written, 0);
  CheckSameBytes("kernel split", want, {out.get(), written});
  CheckSameNumber("kernel split ends in a $ run", joined.empty() || joined.back() == '$',
                  in_dollar_run, joined.size());
  CheckSameNumber("kernel line break count", (want.size() - joined.size()) / line_break.size,
                  kernel.count_line_breaks(begin, end), 0);
}

// Every check whose result depends on the kernel, under `kernel`.
void CheckWithKernel(const TKernel& kernel, std::string_view raw, std::uint64_t style_seed,
                     std::uint64_t cut_seed) {
  kernel_in_use = &kernel;
  Random random(cut_seed);
  CheckDropLineBreaks(kernel, raw);
  CheckStream(kernel, raw, kStyles[style_seed % 3], random);
  CheckKernelSplit(kernel, raw, kStyles[style_seed / 3 % 3], random);
  CheckSplit(kernel, "SplitAtDots", raw, StyleSchedule(style_seed, false));
  CheckSplit(kernel, "SplitAtDots dense in marks", DenseInMarks(raw),
             StyleSchedule(style_seed, true));
  kernel_in_use = nullptr;
}

std::uint64_t Seed(const std::uint8_t* header) {
  std::uint64_t seed = 0;
  for (int k = 0; k < 4; ++k) seed = seed << 8 | header[k];
  return seed;
}

}  // namespace
}  // namespace splitta::conversion

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace conversion = splitta::conversion;
  std::uint8_t header[conversion::kHeaderSize] = {};
  const std::size_t header_size = std::min(size, conversion::kHeaderSize);
  if (header_size != 0) std::memcpy(header, data, header_size);
  const std::string_view raw(reinterpret_cast<const char*>(data) + header_size, size - header_size);
  const std::uint64_t style_seed = conversion::Seed(header);
  const std::uint64_t cut_seed = conversion::Seed(header + 4);

  conversion::Random random(cut_seed);
  conversion::CheckCharModel(raw, random);
  for (const conversion::TKernel* kernel : conversion::BuiltKernels()) {
    if (kernel->supported()) conversion::CheckWithKernel(*kernel, raw, style_seed, cut_seed);
  }
  return 0;
}
