// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/sentence_conversion.h"

#include "conversion/sentences/sentence_stream.h"
#include "files/block_io.h"

namespace splitta::cli {

// One thread reads, segments and writes in turn: the segmenter is far faster than a second
// thread's hand-over would pay for, and a sentence may run across any number of blocks.
std::uint64_t ConvertSentences(int input_fd, conversion::TLineEndStyle style,
                               std::string_view language, std::size_t block_size,
                               const TBlockSink& write, const TProgressReport& progress) {
  conversion::sentences::TSentenceStream stream(style, language);
  std::uint64_t bytes_read = 0;
  for (;;) {
    // Each block is read straight into the stream's window.
    char* const room = stream.Room(block_size).data();
    const std::size_t got = files::ReadBlock(input_fd, room, block_size);
    if (got == 0) break;
    bytes_read += got;
    if (progress) progress(std::string_view(room, got), bytes_read);
    const std::string_view output = stream.FeedRoom(got);
    if (!output.empty()) write(output);
  }
  const std::string_view rest = stream.Finish();
  if (!rest.empty()) write(rest);
  return bytes_read;
}

}  // namespace splitta::cli
