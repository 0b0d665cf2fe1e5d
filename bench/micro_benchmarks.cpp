// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's inner loops in memory, each on three texts of 16 MiB made once: ASCII only,
// 30% multi-byte characters, and one where every third byte is a "." or "$". The raw form of
// each has CR LF about every 70 bytes; the joined form has none. Throughput is bytes of input.
// The loops that a kernel does run with every kernel of the build ("kernel:0" scalar, then the
// others in the order of BuiltKernels, e.g. 1 sse2, 2 ssse3, 3 avx2, 4 avx512 on x86-64, 1 neon
// on aarch64); one that the processor cannot run is skipped. BM_CopyInBlocks is the copy that
// BM_DotSplitStream compares with: the same blocks into the same reused buffer;
// BM_DotSplitStreamInCache and BM_CopyInCache do the same on one block that stays in the cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/char_model.h"
#include "conversion/dot_split_stream.h"
#include "conversion/kernel.h"
#include "conversion/line_end_style.h"
#include "conversion/line_join.h"
#include "conversion/split_at_dots.h"

namespace {

namespace conversion = splitta::conversion;

constexpr std::size_t kTextSize = std::size_t{16} << 20;
constexpr std::size_t kLineLength = 70;

enum class TextKind { kAscii, kMultiByte, kDenseMarks };

struct TText {
  std::string raw;     // with CR LF line ends
  std::string joined;  // the same without them
};

// One character of the kind's mix, appended to `out`.
void AppendCharacter(TextKind kind, std::mt19937& random, std::size_t index, std::string& out) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz     ";
  static constexpr std::string_view kMultiByte[] = {"\xC3\xA9", "\xC3\xBC", "\xE2\x82\xAC",
                                                    "\xE2\x80\x94", "\xF0\x9F\x98\x80"};
  const auto roll = static_cast<std::uint32_t>(random());
  switch (kind) {
    case TextKind::kAscii:
      // A sentence end now and then, a "$" more rarely.
      if (roll % 80 == 0) {
        out += '.';
      } else if (roll % 400 == 1) {
        out += '$';
      } else {
        out += kLetters[roll % kLetters.size()];
      }
      return;
    case TextKind::kMultiByte:
      if (roll % 10 < 3) {
        out += kMultiByte[(roll / 10) % std::size(kMultiByte)];
      } else if (roll % 80 == 3) {
        out += '.';
      } else {
        out += kLetters[roll % kLetters.size()];
      }
      return;
    case TextKind::kDenseMarks:
      if (index % 3 == 2) {
        out += (roll & 1) != 0 ? '.' : '$';
      } else {
        out += kLetters[roll % 26];
      }
      return;
  }
}

TText MakeText(TextKind kind) {
  std::mt19937 random(static_cast<std::uint32_t>(kind) + 1);
  TText text;
  text.raw.reserve(kTextSize + kTextSize / kLineLength * 2 + 8);
  std::size_t line = 0;
  for (std::size_t index = 0; text.joined.size() < kTextSize; ++index) {
    const std::size_t before = text.joined.size();
    AppendCharacter(kind, random, index, text.joined);
    text.raw.append(text.joined, before);
    if ((line += text.joined.size() - before) >= kLineLength) {
      text.raw += "\r\n";
      line = 0;
    }
  }
  return text;
}

const TText& Text(TextKind kind) {
  static std::map<TextKind, TText> texts;
  auto found = texts.find(kind);
  if (found == texts.end()) found = texts.emplace(kind, MakeText(kind)).first;
  return found->second;
}

void CountBytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The kernel that the "kernel" argument at `index` names; a benchmark of one that this
// processor cannot run is skipped.
const conversion::TKernel& KernelArgument(benchmark::State& state, std::size_t index) {
  const conversion::TKernel& kernel =
      *conversion::BuiltKernels()[static_cast<std::size_t>(state.range(index))];
  if (!kernel.supported()) state.SkipWithError("this processor cannot run the kernel");
  state.SetLabel(std::string(kernel.name));
  return kernel;
}

// The engine path's transform: one style, a hook that does nothing. The arguments are the
// style and the kernel.
void BM_SplitAtDots(benchmark::State& state, TextKind kind) {
  const std::string& text = Text(kind).joined;
  const auto style = static_cast<conversion::TLineEndStyle>(state.range(0));
  const conversion::TKernel& kernel = KernelArgument(state, 1);
  for (auto _ : state) {
    std::string result = conversion::SplitAtDots(
        text, style, [] {}, kernel);
    benchmark::DoNotOptimize(result.data());
  }
  CountBytes(state, text.size());
}

// The window's way: the style asked afresh after every hook call.
void BM_SplitAtDotsWithStyleProvider(benchmark::State& state, TextKind kind) {
  const std::string& text = Text(kind).joined;
  std::int64_t hook_calls = 0;
  for (auto _ : state) {
    std::string result = conversion::SplitAtDots(
        text, [] { return conversion::TLineEndStyle::lesLinux; }, [&hook_calls] { ++hook_calls; });
    benchmark::DoNotOptimize(result.data());
  }
  benchmark::DoNotOptimize(hook_calls);
  CountBytes(state, text.size());
}

void BM_CharCount(benchmark::State& state, TextKind kind) {
  const std::string& text = Text(kind).joined;
  for (auto _ : state) benchmark::DoNotOptimize(conversion::CharCount(text));
  CountBytes(state, text.size());
}

// The join works in place, so each iteration copies the raw text into one buffer first; the
// copy alone is timed below, for scale.
void BM_CopyAndDropLineBreaks(benchmark::State& state, TextKind kind) {
  const std::string& raw = Text(kind).raw;
  const auto buffer = std::make_unique_for_overwrite<char[]>(raw.size());
  const conversion::TKernel& kernel = KernelArgument(state, 0);
  for (auto _ : state) {
    std::memcpy(buffer.get(), raw.data(), raw.size());
    benchmark::DoNotOptimize(conversion::DropLineBreaks(buffer.get(), raw.size(), kernel));
  }
  CountBytes(state, raw.size());
}

// The command line's loop: the raw text fed in blocks of its block size into one reused
// output buffer. The arguments are the style and the kernel.
constexpr std::size_t kStreamBlock = std::size_t{512} * 1024;

void BM_DotSplitStream(benchmark::State& state, TextKind kind) {
  constexpr std::size_t kBlock = kStreamBlock;
  const std::string& raw = Text(kind).raw;
  const auto style = static_cast<conversion::TLineEndStyle>(state.range(0));
  conversion::TDotSplitStream stream(style, KernelArgument(state, 1));
  const auto output = std::make_unique_for_overwrite<char[]>(stream.MaxOutputSize(kBlock));
  for (auto _ : state) {
    std::size_t made = 0;
    for (std::size_t at = 0; at < raw.size(); at += kBlock) {
      const std::string_view block(raw.data() + at, std::min(kBlock, raw.size() - at));
      made += stream.Feed(block, output.get());
    }
    benchmark::DoNotOptimize(made);
  }
  CountBytes(state, raw.size());
}

// The same loop on 256 KiB of raw text that stays in the cache, fed again and again in 32 KiB
// blocks: the kernel's own speed, without the memory traffic of 16 MiB of text. Eight blocks
// from far apart in the text, so that no branch predictor learns them by heart. The arguments
// are the style and the kernel.
constexpr std::size_t kCacheBlock = std::size_t{32} * 1024;
constexpr std::size_t kCacheBlocks = 8;

std::string_view CacheBlock(const std::string& raw, std::size_t index) {
  return std::string_view(raw).substr(index * (raw.size() / kCacheBlocks), kCacheBlock);
}

void BM_DotSplitStreamInCache(benchmark::State& state, TextKind kind) {
  const std::string& raw = Text(kind).raw;
  const auto style = static_cast<conversion::TLineEndStyle>(state.range(0));
  conversion::TDotSplitStream stream(style, KernelArgument(state, 1));
  const auto output = std::make_unique_for_overwrite<char[]>(stream.MaxOutputSize(kCacheBlock));
  for (auto _ : state) {
    for (std::size_t index = 0; index < kCacheBlocks; ++index) {
      benchmark::DoNotOptimize(stream.Feed(CacheBlock(raw, index), output.get()));
    }
  }
  CountBytes(state, kCacheBlocks * kCacheBlock);
}

// The copy that BM_DotSplitStreamInCache compares with.
void BM_CopyInCache(benchmark::State& state, TextKind kind) {
  const std::string& raw = Text(kind).raw;
  const auto output = std::make_unique_for_overwrite<char[]>(kCacheBlock);
  for (auto _ : state) {
    for (std::size_t index = 0; index < kCacheBlocks; ++index) {
      std::memcpy(output.get(), CacheBlock(raw, index).data(), kCacheBlock);
      benchmark::ClobberMemory();
    }
  }
  CountBytes(state, kCacheBlocks * kCacheBlock);
}

void BM_CopyInBlocks(benchmark::State& state, TextKind kind) {
  const std::string& raw = Text(kind).raw;
  const auto output = std::make_unique_for_overwrite<char[]>(kStreamBlock);
  for (auto _ : state) {
    for (std::size_t at = 0; at < raw.size(); at += kStreamBlock) {
      std::memcpy(output.get(), raw.data() + at, std::min(kStreamBlock, raw.size() - at));
      benchmark::ClobberMemory();
    }
  }
  CountBytes(state, raw.size());
}

void BM_CopyOnly(benchmark::State& state, TextKind kind) {
  const std::string& raw = Text(kind).raw;
  const auto buffer = std::make_unique_for_overwrite<char[]>(raw.size());
  for (auto _ : state) {
    std::memcpy(buffer.get(), raw.data(), raw.size());
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
  }
  CountBytes(state, raw.size());
}

int LastKernel() { return static_cast<int>(conversion::BuiltKernels().size()) - 1; }

void AllStylesAllKernels(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseRealTime()->ArgNames({"style", "kernel"});
  for (const auto style :
       {conversion::TLineEndStyle::lesLinux, conversion::TLineEndStyle::lesWindows,
        conversion::TLineEndStyle::lesMacOS}) {
    for (int kernel = 0; kernel <= LastKernel(); ++kernel) {
      benchmark->Args({static_cast<int>(style), kernel});
    }
  }
}

// Every benchmark on every text, named "BM_Name/text". Timed by the wall clock: on a shared
// virtual machine the process's CPU time can run far behind it.
const bool kRegistered = [] {
  constexpr std::pair<const char*, TextKind> kTexts[] = {{"ascii", TextKind::kAscii},
                                                         {"multibyte_30pct", TextKind::kMultiByte},
                                                         {"dense_marks", TextKind::kDenseMarks}};
  for (const auto& [name, kind] : kTexts) {
    const auto named = [name](const char* benchmark) {
      return std::string(benchmark) + "/" + name;
    };
    benchmark::RegisterBenchmark(named("BM_SplitAtDots").c_str(), BM_SplitAtDots, kind)
        ->Apply(AllStylesAllKernels);
    benchmark::RegisterBenchmark(named("BM_DotSplitStream").c_str(), BM_DotSplitStream, kind)
        ->Apply(AllStylesAllKernels);
    benchmark::RegisterBenchmark(named("BM_SplitAtDotsWithStyleProvider").c_str(),
                                 BM_SplitAtDotsWithStyleProvider, kind)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("BM_CharCount").c_str(), BM_CharCount, kind)->UseRealTime();
    benchmark::RegisterBenchmark(named("BM_CopyAndDropLineBreaks").c_str(),
                                 BM_CopyAndDropLineBreaks, kind)
        ->UseRealTime()
        ->ArgName("kernel")
        ->DenseRange(0, LastKernel());
    benchmark::RegisterBenchmark(named("BM_DotSplitStreamInCache").c_str(),
                                 BM_DotSplitStreamInCache, kind)
        ->Apply(AllStylesAllKernels);
    benchmark::RegisterBenchmark(named("BM_CopyInCache").c_str(), BM_CopyInCache, kind)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("BM_CopyInBlocks").c_str(), BM_CopyInBlocks, kind)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("BM_CopyOnly").c_str(), BM_CopyOnly, kind)->UseRealTime();
  }
  return true;
}();

}  // namespace
