// SPDX-License-Identifier: GPL-3.0-or-later
// Coverage-guided checks of the sentence rule.
//
// An input is a 4-byte header followed by the text. The header seeds where the text is cut into
// blocks and which language's rules apply. For any text: the output holds the same bytes as the
// text but for spaces, tabs, CR and LF; no line starts or ends with a space or tab; no two
// empty lines follow each other, and none starts or ends the output; the output ends with its
// line break; and the blocks change nothing. Any failure is printed, then the process traps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/conversion/sentences/segmented.h"

namespace splitta::conversion::sentences {
namespace {

constexpr std::size_t kHeaderSize = 4;

[[noreturn]] void Fail(const char* what, std::string_view text, std::string_view output) {
  std::fprintf(stderr, "sentence rule: %s\n  text (%zu bytes): %.*s\n  output: %.*s\n", what,
               text.size(), static_cast<int>(text.size() < 400 ? text.size() : 400), text.data(),
               static_cast<int>(output.size() < 400 ? output.size() : 400), output.data());
  std::fflush(stderr);
  __builtin_trap();
}

bool IsWhiteSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

std::string WithoutWhiteSpace(std::string_view text) {
  std::string kept;
  for (const char byte : text) {
    if (!IsWhiteSpace(byte)) kept += byte;
  }
  return kept;
}

void CheckLayout(std::string_view text, std::string_view out) {
  if (WithoutWhiteSpace(out) != WithoutWhiteSpace(text)) Fail("bytes changed", text, out);
  if (!out.empty() && out.back() != '\n') Fail("no final line break", text, out);
  if (out.find('\r') != std::string_view::npos) Fail("a CR in LF output", text, out);
  bool empty_before = true;  // the output may not start with an empty line
  for (std::size_t from = 0; from < out.size();) {
    const std::size_t end = out.find('\n', from);
    const std::string_view line = out.substr(from, end - from);
    if (line.empty()) {
      if (empty_before || end + 1 == out.size()) Fail("a stray empty line", text, out);
      empty_before = true;
    } else {
      if (line.front() == ' ' || line.front() == '\t' || line.back() == ' ' ||
          line.back() == '\t') {
        Fail("a line with blanks at an end", text, out);
      }
      empty_before = false;
    }
    from = end + 1;
  }
}

}  // namespace
}  // namespace splitta::conversion::sentences

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace splitta::conversion::sentences;
  if (size < kHeaderSize) return 0;
  std::uint32_t seed = 0;
  for (std::size_t k = 0; k < kHeaderSize; ++k) seed = seed << 8 | data[k];
  const std::string_view text(reinterpret_cast<const char*>(data) + kHeaderSize,
                              size - kHeaderSize);
  const std::string_view language = (seed & 1) != 0 ? "en" : "und";
  const std::string whole = SegmentedInBlocks(text, {}, language);
  CheckLayout(text, whole);
  // Up to three cuts, from the seed.
  std::vector<std::size_t> cuts;
  std::uint32_t state = seed | 1;
  for (int k = 0; k < 3 && !text.empty(); ++k) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const std::size_t cut = state % (text.size() + 1);
    if (cuts.empty() || cut >= cuts.back()) cuts.push_back(cut);
  }
  if (SegmentedInBlocks(text, cuts, language) != whole) {
    Fail("the blocks changed the output", text, whole);
  }
  return 0;
}
