#include "cli/stream_conversion.h"

#include <memory>

#include "conversion/block_io.h"
#include "conversion/dot_split_stream.h"

namespace splitta::cli {

std::uint64_t ConvertStream(int input_fd, conversion::TLineEndStyle style, std::size_t block_size,
                            const TBlockSink& write, const TProgressReport& progress) {
  conversion::TDotSplitStream stream(style);
  // Left untouched until used, so a small input costs no more than its own pages.
  const auto input = std::make_unique_for_overwrite<char[]>(block_size);
  const auto output = std::make_unique_for_overwrite<char[]>(stream.MaxOutputSize(block_size));
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t got = conversion::ReadBlock(input_fd, input.get(), block_size);
    if (got == 0) break;
    total += got;
    const std::size_t made = stream.Feed({input.get(), got}, output.get());
    // A block of nothing but CR and LF makes no output.
    if (made != 0) write({output.get(), made});
    if (progress) progress(total);
  }
  write("\n");
  return total;
}

}  // namespace splitta::cli
