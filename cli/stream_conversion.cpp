#include "cli/stream_conversion.h"

#include <memory>

#include "cli/write_behind.h"
#include "conversion/block_io.h"
#include "conversion/dot_split_stream.h"

namespace splitta::cli {

std::uint64_t ConvertStream(int input_fd, conversion::TLineEndStyle style, std::size_t block_size,
                            const TBlockSink& write, const TProgressReport& progress) {
  conversion::TDotSplitStream stream(style);
  // Left untouched until used, so a small input costs no more than its own pages.
  const auto input = std::make_unique_for_overwrite<char[]>(block_size);
  TWriteBehind writer(write, stream.MaxOutputSize(block_size));
  std::uint64_t total = 0;
  for (;;) {
    std::size_t got = 0;
    try {
      got = conversion::ReadBlock(input_fd, input.get(), block_size);
    } catch (...) {
      // A block read earlier may still fail to be written; that failure came first.
      writer.Finish();
      throw;
    }
    if (got == 0) break;
    total += got;
    char* const output = writer.NextBuffer();
    const std::size_t made = stream.Feed({input.get(), got}, output);
    // A block of nothing but CR and LF makes no output.
    if (made != 0) writer.Submit(made);
    if (progress) progress(total);
  }
  writer.Finish();
  write("\n");
  return total;
}

}  // namespace splitta::cli
