// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Byte shuffle patterns for the kernels that move bytes with a table-driven shuffle (pshufb):
// one pattern per 8-bit mask of a group of 8 bytes, so that a group is packed or spread by one
// table look-up and one shuffle, whatever bytes it holds.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace splitta::conversion::shuffle_tables {

// A group is spread from a source that holds its 8 bytes and then the line break's bytes: the
// slots of a line break take their bytes from these places of the source.
constexpr std::uint8_t kFirstBreakSlot = 8;
constexpr std::uint8_t kSecondBreakSlot = 9;

// Packing: entry m lists, in order, the bytes of a group that mask m keeps (bit k clear: byte
// k stays); its last 8 - kept slots are unused.
inline constexpr auto kPack = [] {
  std::array<std::array<std::uint8_t, 8>, 256> table{};
  for (std::size_t mask = 0; mask < 256; ++mask) {
    std::size_t slot = 0;
    for (std::uint8_t byte = 0; byte < 8; ++byte) {
      if (((mask >> byte) & 1) == 0) table[mask][slot++] = byte;
    }
  }
  return table;
}();

// Spreading: entry m holds the 8 bytes of a group in order, each byte k whose bit is set in m
// followed by the slots of a line break of kBreakSize bytes: 8 + kBreakSize * popcount(m) slots
// of 16 (one-byte breaks) or 32 (two-byte ones) are used, the rest are break slots that the
// next group overwrites.
template <std::size_t kBreakSize>
inline constexpr auto kSpread = [] {
  std::array<std::array<std::uint8_t, 16 * kBreakSize>, 256> table{};
  for (std::size_t mask = 0; mask < 256; ++mask) {
    table[mask].fill(kFirstBreakSlot);
    std::size_t slot = 0;
    for (std::uint8_t byte = 0; byte < 8; ++byte) {
      table[mask][slot++] = byte;
      if (((mask >> byte) & 1) == 0) continue;
      table[mask][slot++] = kFirstBreakSlot;
      if (kBreakSize == 2) table[mask][slot++] = kSecondBreakSlot;
    }
  }
  return table;
}();

}  // namespace splitta::conversion::shuffle_tables
