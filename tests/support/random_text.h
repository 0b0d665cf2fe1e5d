// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace splitta::testing {

// `size` random bytes rich in what the splitting and the character division care about: ".",
// "$" and runs of "$", CR and LF, zero bytes, complete 2- to 4-byte characters, leads cut
// short, stray continuation bytes and 0xF8-0xFF. The end may cut a character too.
std::string RandomText(std::mt19937& random, std::size_t size);

}  // namespace splitta::testing
