// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace splitta::conversion {

// The line break written after every "." and before every "$" that starts a run of "$".
enum class TLineEndStyle : std::uint8_t {
  lesLinux,    // LF
  lesWindows,  // CR LF
  lesMacOS,    // CR
};

// The bytes of the line break of a style.
constexpr std::string_view LineBreakOf(TLineEndStyle style) {
  switch (style) {
    case TLineEndStyle::lesWindows:
      return "\r\n";
    case TLineEndStyle::lesMacOS:
      return "\r";
    case TLineEndStyle::lesLinux:
      break;
  }
  return "\n";
}

}  // namespace splitta::conversion
