// The transform alone, in memory, on 8 MiB of generated prose with its lines already joined.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "bench/text_generator.h"
#include "conversion/char_model.h"
#include "conversion/line_end_style.h"
#include "conversion/split_at_dots.h"

namespace {

namespace conversion = splitta::conversion;

// Times the dot splitting and the character count on one shared text, which the first call builds
// and later calls reuse. Each benchmark loops over that text and then reports throughput from its
// size. The splitting runs once per line end style with a fixed style, and once more with
// callbacks that supply the style and count the hook calls.
const std::string& JoinedText() {
  static const std::string text = [] {
    splitta::bench::TextGenerator generator(7);
    std::string generated;
    while (generated.size() < (std::size_t{8} << 20)) generator.AppendSentence(generated);
    // The generator breaks lines with CR LF; dropping those bytes after the size check can leave
    // the text a little under 8 MiB, so CountBytes asks for its real size.
    std::erase_if(generated, [](char byte) { return byte == '\r' || byte == '\n'; });
    return generated;
  }();
  return text;
}

void CountBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(JoinedText().size()));
}

void BM_SplitAtDots(benchmark::State& state) {
  // The argument is the enum value as an integer, as registered below.
  const auto style = static_cast<conversion::TLineEndStyle>(state.range(0));
  for (auto _ : state) {
    std::string result = conversion::SplitAtDots(JoinedText(), style, [] {});
    benchmark::DoNotOptimize(result.data());
  }
  CountBytes(state);
}
BENCHMARK(BM_SplitAtDots)
    ->Arg(static_cast<int>(conversion::TLineEndStyle::lesLinux))
    ->Arg(static_cast<int>(conversion::TLineEndStyle::lesWindows))
    ->Arg(static_cast<int>(conversion::TLineEndStyle::lesMacOS));

// The window's way: the style asked afresh after every hook call.
void BM_SplitAtDotsWithStyleProvider(benchmark::State& state) {
  std::int64_t hook_calls = 0;
  for (auto _ : state) {
    std::string result = conversion::SplitAtDots(
        JoinedText(), [] { return conversion::TLineEndStyle::lesWindows; },
        [&hook_calls] { ++hook_calls; });
    benchmark::DoNotOptimize(result.data());
  }
  // Makes the counter observable, so that the compiler cannot drop the hook's increments.
  benchmark::DoNotOptimize(hook_calls);
  CountBytes(state);
}
BENCHMARK(BM_SplitAtDotsWithStyleProvider);

void BM_CharCount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(conversion::CharCount(JoinedText()));
  CountBytes(state);
}
BENCHMARK(BM_CharCount);

}  // namespace
