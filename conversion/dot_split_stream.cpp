#include "conversion/dot_split_stream.h"

#include "conversion/wide_kernel.h"

namespace splitta::conversion {

std::size_t TDotSplitStream::Feed(std::string_view block, char* out) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  if (!WideKernelEnabled()) {
    return static_cast<std::size_t>(SplitBytes<true>(begin, end, out, line_break_, in_dollar_run_) -
                                    out);
  }
  // Two passes through the output buffer: the joined block is put at its end, where the split
  // result, which grows by at most a line break per joined byte, never catches up with the
  // bytes still to be read.
  char* const joined = out + block.size() * line_break_.size;
  char* const joined_end = DropLineBreaksWide(begin, end, joined);
  return static_cast<std::size_t>(
      SplitBytesWide(joined, joined_end, out, line_break_, in_dollar_run_) - out);
}

}  // namespace splitta::conversion
