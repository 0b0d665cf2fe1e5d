#include "tests/support/byte_diff.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace splitta::testing {
namespace {

constexpr std::size_t kContext = 8;

// The bytes of `bytes` from `from` to `to` (clamped) in hex, the one at `mark` in brackets.
std::string HexAround(std::string_view bytes, std::size_t from, std::size_t to, std::size_t mark) {
  std::string hex;
  for (std::size_t i = from; i < std::min(to, bytes.size()); ++i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, i == mark ? "[%02x]" : " %02x ",
                  static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    hex += digits;
  }
  if (mark >= bytes.size()) hex += "[end]";
  return hex;
}

}  // namespace

::testing::AssertionResult SameBytes(std::string_view got, std::string_view want) {
  if (got == want) return ::testing::AssertionSuccess();
  const auto [got_at, want_at] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  const auto offset = static_cast<std::size_t>(got_at - got.begin());
  const std::size_t from = offset > kContext ? offset - kContext : 0;
  const std::size_t to = offset + kContext + 1;
  return ::testing::AssertionFailure()
         << "bytes differ at offset " << offset << " (got " << got.size() << " bytes, want "
         << want.size() << ")\n  got:  " << HexAround(got, from, to, offset)
         << "\n  want: " << HexAround(want, from, to, offset);
}

}  // namespace splitta::testing
