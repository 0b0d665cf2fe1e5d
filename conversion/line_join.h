#pragma once

#include <cstddef>

namespace splitta::conversion {

// Removes every CR (13) and LF (10) byte from the `size` bytes at `data`, moving the other
// bytes forward in order, and returns how many remain. Works in place, in one pass: a wide
// scan finds the next line break and the run of bytes before it moves as one block.
std::size_t DropLineBreaks(char* data, std::size_t size) noexcept;

}  // namespace splitta::conversion
