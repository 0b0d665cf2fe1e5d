// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-bench-text SIZE_BYTES OUT_PATH: writes SIZE_BYTES of generated prose to OUT_PATH.
// The same size always gives the same bytes.
#include <charconv>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/text_generator.h"

namespace {

// Parses a byte count, then fills a file chunk by chunk with random sentences and trims the last
// chunk to the exact size. One generator with a fixed seed serves the whole run, so its random
// sequence and line position carry on from chunk to chunk.
constexpr std::uint64_t kSeed = 20240917;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::uint64_t ParseSize(std::string_view text) {
  std::uint64_t size = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), size);
  // Digits must fill the whole argument: "12k" parses as 12 but stops at "k", so it is refused, as
  // are an empty text and a value beyond 64 bits.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
    throw std::invalid_argument("not a byte count: " + std::string(text));
  }
  return size;
}

void WriteGeneratedText(std::uint64_t size, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  out.exceptions(std::ios::failbit | std::ios::badbit);

  splitta::bench::TextGenerator generator(kSeed);
  std::string chunk;
  chunk.reserve(kChunkBytes + 4096);
  std::uint64_t left = size;
  while (left > 0) {
    chunk.clear();
    while (chunk.size() < kChunkBytes) generator.AppendSentence(chunk);
    // The last chunk shrinks to exactly `left`, so the subtraction below ends at 0 and cannot
    // wrap.
    if (chunk.size() >= left) {
      splitta::bench::CutAtCharacterEnd(chunk, static_cast<std::size_t>(left));
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    left -= chunk.size();
  }
  // Closing here lets a failed final flush throw; the destructor would swallow it.
  out.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: splitta-bench-text SIZE_BYTES OUT_PATH\n";
    return 1;
  }
  try {
    WriteGeneratedText(ParseSize(argv[1]), argv[2]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "splitta-bench-text: " << error.what() << '\n';
    return 1;
  }
}
