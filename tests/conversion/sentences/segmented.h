// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/line_end_style.h"
#include "conversion/sentences/sentence_stream.h"

namespace splitta::conversion::sentences {

// The output of the sentence rule for a whole text given at once.
inline std::string Segmented(std::string_view text, std::string_view language = "en",
                             TLineEndStyle style = TLineEndStyle::lesLinux) {
  TSentenceStream stream(style, language);
  std::string out(stream.Feed(text));
  out += stream.Finish();
  return out;
}

// The same, given in blocks that end at each offset of `cuts`.
inline std::string SegmentedInBlocks(std::string_view text, const std::vector<std::size_t>& cuts,
                                     std::string_view language = "en") {
  TSentenceStream stream(TLineEndStyle::lesLinux, language);
  std::string out;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    out += stream.Feed(text.substr(from, cut - from));
    from = cut;
  }
  out += stream.Feed(text.substr(from));
  out += stream.Finish();
  return out;
}

// The lines of an output, without their LF.
inline std::vector<std::string> LinesOf(std::string_view out) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = out.find('\n', from)) != std::string_view::npos; from = end + 1) {
    lines.emplace_back(out.substr(from, end - from));
  }
  if (from != out.size()) lines.emplace_back(out.substr(from));
  return lines;
}

}  // namespace splitta::conversion::sentences
