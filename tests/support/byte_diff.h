#pragma once

#include <gtest/gtest.h>

#include <string_view>

namespace splitta::testing {

// Succeeds when both byte strings are equal; otherwise says where they first differ, with
// the sizes and some bytes in hex on both sides of that offset.
// Use as EXPECT_TRUE(SameBytes(got, want)).
::testing::AssertionResult SameBytes(std::string_view got, std::string_view want);

}  // namespace splitta::testing
