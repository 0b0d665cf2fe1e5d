// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-bench-stream-floor IN OUT: copies IN to OUT along splitta-cli's own path (its reads,
// its blocks, its worker threads and its output file) with a kernel that only copies the bytes:
// what splitta-cli would cost if converting cost no more than copying in memory. The time that
// splitta-cli takes above this one is its kernel's. OUT gets IN's bytes, with the line breaks
// that the stream itself puts between blocks, and one final LF.
// Prints nothing on success; a failure goes to stderr with exit status 1.
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/stream_conversion.h"
#include "conversion/kernel.h"
#include "conversion/line_end_style.h"
#include "files/output_file.h"
#include "files/system_calls.h"

namespace {

namespace conversion = splitta::conversion;

char* CopyBytes(const char* in, const char* end, char* out) {
  // Joining may write over its own input.
  std::memmove(out, in, static_cast<std::size_t>(end - in));
  return out + (end - in);
}

char* CopyPiece(const char* in, const char* end, char* out, conversion::TLineBreak /*unused*/,
                bool& /*in_dollar_run*/) {
  return CopyBytes(in, end, out);
}

std::size_t NoLineBreaks(const char* /*in*/, const char* /*end*/) { return 0; }

const conversion::TKernel kCopyKernel = {.name = "copy",
                                         .supported = [] { return true; },
                                         .join = CopyBytes,
                                         .count_line_breaks = NoLineBreaks,
                                         .split = CopyPiece,
                                         .join_and_split = CopyPiece,
                                         .rule = conversion::kSplitRule};

void CopyAlongTheStreamPath(const std::string& input_path, const std::string& output_path) {
  namespace files = splitta::files;
  const files::TFileDescriptor input(
      files::OpenRepeating(input_path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!input) throw std::runtime_error("cannot open " + input_path + ": " + std::strerror(errno));
  ::posix_fadvise(input.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  files::TOutputFile output(output_path);
  splitta::cli::ConvertStream(
      input.Get(), conversion::TLineEndStyle::lesLinux, splitta::cli::kDefaultBlockSize,
      [&](std::string_view block) { output.Append(block); }, {}, kCopyKernel);
  output.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: splitta-bench-stream-floor IN OUT\n";
    return 1;
  }
  try {
    CopyAlongTheStreamPath(argv[1], argv[2]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "splitta-bench-stream-floor: " << error.what() << '\n';
    return 1;
  }
}
