// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/property_values.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace splitta::components {

namespace {

// Turns property text into integers, booleans and colours, throwing std::invalid_argument for
// anything else. Matching is strict: case counts, and the number parsers must use up all their
// text.
std::uint8_t HexByte(std::string_view digits, std::string_view whole) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + 2, value, 16);
  if (error != std::errc() || end != digits.data() + 2) {
    throw std::invalid_argument("bad colour \"" + std::string(whole) + "\"");
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

int ParseInteger(std::string_view text) {
  std::string_view digits = text;
  // std::from_chars accepts a minus but no plus, so "+5" is cut to "5". "+-5" keeps its plus and
  // is refused.
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing text such as "12px"; the error check covers values outside the
  // int range.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw std::invalid_argument("expected an integer");
  }
  return value;
}

int ParseNonNegative(std::string_view text) {
  const int value = ParseInteger(text);
  if (value < 0) throw std::invalid_argument("expected an integer of 0 or more");
  return value;
}

bool ParseBoolean(std::string_view text) {
  if (text == "True") return true;
  if (text == "False") return false;
  throw std::invalid_argument("expected True or False");
}

TOptionalColor ParseColor(std::string_view text) {
  if (text == "clDefault") return std::nullopt;
  if (text == "clLime") return TColor{0, 255, 0};
  // The length check guarantees HexByte two characters per call: "#FF8000" gives 255, 128, 0.
  if (text.size() == 7 && text.front() == '#') {
    return TColor{HexByte(text.substr(1, 2), text), HexByte(text.substr(3, 2), text),
                  HexByte(text.substr(5, 2), text)};
  }
  throw std::invalid_argument("expected a colour: clDefault, clLime or #RRGGBB");
}

}  // namespace splitta::components
