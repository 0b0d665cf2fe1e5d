#include "conversion/dot_split_stream.h"

namespace splitta::conversion {

std::size_t TDotSplitStream::Feed(std::string_view block, char* out) {
  const char* const end =
      SplitBytes<true>(block.data(), block.data() + block.size(), out, line_break_, in_dollar_run_);
  return static_cast<std::size_t>(end - out);
}

}  // namespace splitta::conversion
