// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/random_text.h"

#include <array>

namespace splitta::testing {
namespace {

unsigned char Between(std::mt19937& random, int low, int high) {
  return static_cast<unsigned char>(std::uniform_int_distribution<int>(low, high)(random));
}

void AppendPiece(std::mt19937& random, std::string& text) {
  const auto append = [&text](unsigned char byte) { text += static_cast<char>(byte); };
  switch (std::uniform_int_distribution<int>(0, 11)(random)) {
    case 0:
    case 1:
    case 2:
      append(Between(random, 'a', 'e'));
      break;
    case 3:
      // "!" is plain to the designed rule and a mark to the tests' variant of it.
      text += Between(random, 0, 3) == 0 ? '!' : '.';
      break;
    case 4:
      text.append(Between(random, 1, 3), '$');
      break;
    case 5:
      text += std::array<const char*, 3>{"\r", "\n", "\r\n"}[Between(random, 0, 2)];
      break;
    case 6:
      append(Between(random, 0, 1) == 0 ? 0x00 : Between(random, 0xF8, 0xFF));
      break;
    case 7:
      append(Between(random, 0x80, 0xBF));  // stray continuation byte
      break;
    case 8:
      append(Between(random, 0xC0, 0xF7));  // a lead, usually cut short by what follows
      break;
    default: {
      // A complete character of 2 to 4 bytes.
      const int length = Between(random, 2, 4);
      append(length == 2   ? Between(random, 0xC0, 0xDF)
             : length == 3 ? Between(random, 0xE0, 0xEF)
                           : Between(random, 0xF0, 0xF7));
      for (int k = 1; k < length; ++k) append(Between(random, 0x80, 0xBF));
      break;
    }
  }
}

}  // namespace

std::string RandomText(std::mt19937& random, std::size_t size) {
  std::string text;
  text.reserve(size + 4);
  while (text.size() < size) AppendPiece(random, text);
  text.resize(size);
  return text;
}

}  // namespace splitta::testing
