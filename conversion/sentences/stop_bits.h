// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace splitta::conversion::sentences {

// Which of the 64 bytes from `at` stop the copying of plain text outside lists, one bit each,
// the first byte lowest: line breaks, "!", "?", "." and the bytes from `lowest_lead` on (bytes
// outside ASCII below it start no character that decides); with `glued_goes_on`, a full stop
// right before an ASCII letter or digit ("3.14", "www.gnu.org") is no stop, as it is copied as
// it comes. Reads the byte after the 64 too.
struct TStopBits {
  std::string_view instruction_set;
  std::uint64_t (*among_64)(const char* at, unsigned char lowest_lead, bool glued_goes_on);
};

// Every way this processor has, the portable one first; the last is the fastest.
std::span<const TStopBits> StopBitsWays();

// The fastest way, chosen once.
const TStopBits& FastestStopBits();

// Which of the sixteen bytes from `at` stop the copying of plain text: those the ways above
// find, but for no full stop before a letter or digit, and `also` (in a list, the first byte
// of its next marker).
std::uint32_t StopsAmong16(const char* at, char also, unsigned char lowest_lead);

// The same for one byte, where fewer than sixteen are left.
bool StopsAt(char byte, char also, unsigned char lowest_lead);

}  // namespace splitta::conversion::sentences
