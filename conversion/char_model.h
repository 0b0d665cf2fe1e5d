// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

// The lenient UTF-8 division of a byte string into characters: every byte belongs to
// exactly one character of 1 to 4 bytes, and nothing is ever rejected.
//
// A first byte 0xC0-0xDF, 0xE0-0xEF or 0xF0-0xF7 starts a character of 2, 3 or 4 bytes when
// that many bytes follow it and all of them are continuation bytes (0x80-0xBF); every other
// byte, and a lead whose sequence is cut short, is a character of one byte.
namespace splitta::conversion {

// Length in bytes (1 to 4) of the character that begins at byte `start` (0-based) of `text`.
// `start` must be below text.size().
std::size_t CharByteLength(std::string_view text, std::size_t start);

// Number of characters in `text`; 0 for the empty text.
std::size_t CharCount(std::string_view text);

// The character at `position`, counted from 1; positions 0 and 1 both give the first one.
// A position after the last character, and every position of the empty text, gives "".
std::string_view CharAt(std::string_view text, std::size_t position);

// The byte offset `count` characters after `start`, which must be where a character begins
// (or text.size()); text.size() when fewer than `count` characters follow `start`.
std::size_t SkipChars(std::string_view text, std::size_t start, std::size_t count);

}  // namespace splitta::conversion
