// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace splitta::testing {

// Success when the two byte strings are equal; otherwise a failure that names the first
// differing offset and shows the bytes around it in hex.
::testing::AssertionResult SameBytes(std::string_view want, std::string_view got);

// "2e 0d 0a" for ".\r\n": every byte as two hex digits.
std::string HexBytes(std::string_view bytes);

}  // namespace splitta::testing
