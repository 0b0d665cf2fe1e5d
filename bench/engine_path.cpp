// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-bench-engine MODE IN OUT: converts IN to OUT as the window does, without the window.
//   engine  reads the joined text, splits it at dots with LF breaks and writes the result;
//   floor   only reads IN into memory, copies it once and writes the copy: the memory floor.
// Prints nothing on success; a failure goes to stderr with exit status 1.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/memory_floor.h"
#include "conversion/line_end_style.h"
#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"

namespace {

void RunEngine(const std::string& input_path, const std::string& output_path) {
  namespace conversion = splitta::conversion;
  const std::string source_text = conversion::ReadJoinedText(input_path);
  const std::string result_text =
      conversion::SplitAtDots(source_text, conversion::TLineEndStyle::lesLinux, [] {});
  conversion::WriteResultText(output_path, result_text);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 4 ? argv[1] : "";
  if (mode != "engine" && mode != "floor") {
    std::cerr << "usage: splitta-bench-engine engine|floor IN OUT\n";
    return 1;
  }
  try {
    if (mode == "engine") {
      RunEngine(argv[2], argv[3]);
    } else {
      splitta::bench::CopyThroughMemory(argv[2], argv[3]);
    }
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "splitta-bench-engine: " << error.what() << '\n';
    return 1;
  }
}
