// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/byte_diff.h"

#include <algorithm>
#include <cstdio>

namespace splitta::testing {
namespace {

// Compares two byte strings for a test and, when they differ, phrases the first differing offset
// with a short hex window of each side.
constexpr std::size_t kContext = 8;

std::string Around(std::string_view bytes, std::size_t offset) {
  // Offset 20 shows bytes 12 to 27; offset 3 shows 0 to 15.
  const std::size_t from = offset > kContext ? offset - kContext : 0;
  if (from >= bytes.size()) return "(end)";
  return HexBytes(bytes.substr(from, 2 * kContext)) + " (from offset " + std::to_string(from) + ")";
}

}  // namespace

std::string HexBytes(std::string_view bytes) {
  std::string hex;
  for (const char byte : bytes) {
    char digits[4];
    // Without the cast a negative char would be sign-extended and print as more than two digits.
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
    if (!hex.empty()) hex += ' ';
    hex += digits;
  }
  return hex;
}

::testing::AssertionResult SameBytes(std::string_view want, std::string_view got) {
  if (want == got) return ::testing::AssertionSuccess();
  // The four-iterator form stops at the shorter string, so "ab" against "abc" gives offset 2.
  const auto mismatch = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
  const auto offset = static_cast<std::size_t>(mismatch.first - want.begin());
  return ::testing::AssertionFailure()
         << "sizes want " << want.size() << ", got " << got.size()
         << "; first difference at offset " << offset << "\n  want: " << Around(want, offset)
         << "\n  got:  " << Around(got, offset);
}

}  // namespace splitta::testing
