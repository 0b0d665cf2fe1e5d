// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace splitta::bench {

// Produces the same English-like prose for the same seed: sentences ending in full stops,
// abbreviations, decimal numbers, "$" amounts (now and then "$$"), a few per cent of
// multi-byte UTF-8 characters, and CR LF line breaks at word boundaries about every 70 bytes.
class TextGenerator {
 public:
  explicit TextGenerator(std::uint64_t seed) : state_(seed) {}

  // Appends one sentence, with the blank or line break in front of it, to `out`.
  void AppendSentence(std::string& out);

 private:
  std::uint64_t Next();
  std::size_t Below(std::size_t bound);
  // Appends a blank, or CR LF when `token` would take the line past its length, then `token`.
  void AppendToken(std::string& out, std::string_view token);
  void AppendRandomToken(std::string& out);

  std::uint64_t state_;
  std::size_t line_length_ = 0;
  std::string scratch_;
};

// Cuts `text` to exactly `size` bytes (it must hold at least that many) so that it ends on a
// whole character: the bytes of a character or a CR LF cut in two become blanks.
void CutAtCharacterEnd(std::string& text, std::size_t size);

}  // namespace splitta::bench
