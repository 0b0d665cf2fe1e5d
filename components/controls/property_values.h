// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reading property values as the design data writes them. Each function throws
// std::invalid_argument saying what was expected when the text is not such a value.
namespace splitta::components {

// A colour as red, green and blue; no value means the toolkit's default colour.
struct TColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;

  bool operator==(const TColor&) const = default;
};
using TOptionalColor = std::optional<TColor>;

// A decimal integer with an optional sign, in the int range.
int ParseInteger(std::string_view text);

// A decimal integer that must not be negative.
int ParseNonNegative(std::string_view text);

// "True" or "False".
bool ParseBoolean(std::string_view text);

// "clDefault" (no colour of its own), "clLime", or "#RRGGBB" in hexadecimal.
TOptionalColor ParseColor(std::string_view text);

}  // namespace splitta::components
