// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include "conversion/kernels/kernel.h"

// The splitting rule, stated once, and the scalar kernel, which applies it with plain 64-bit
// arithmetic, 64 bytes at a time. It runs on every processor and is the yardstick of the fast
// kernels: they must give its bytes.
namespace splitta::conversion {

// Joining drops every CR and LF byte, as if it had never been there.
constexpr bool IsLineEnd(char byte) { return byte == '\r' || byte == '\n'; }

// A line break follows every ".".
constexpr bool BreaksAfter(char byte) { return byte == '.'; }

// A line break comes before a "$" that starts a run of "$", unless it is the first byte of the
// text: before the first byte, as after a "$", a run counts as going on.
constexpr bool BreaksBefore(char byte, bool in_dollar_run) { return byte == '$' && !in_dollar_run; }

// Whether a run of "$" goes on after a joined byte.
constexpr bool InDollarRunAfter(char byte) { return byte == '$'; }

// The line breaks a joined byte gets: 0, 1 or 2.
constexpr std::size_t LineBreaksOf(char byte, bool in_dollar_run) {
  return std::size_t{BreaksBefore(byte, in_dollar_run)} + std::size_t{BreaksAfter(byte)};
}

const TKernel& ScalarKernel();

// For a text whose pieces are split each on its own, as if a run of "$" went on before each:
// whether the first joined byte of the raw piece `raw` gets a line break after all, given the
// state the pieces before it leave.
bool PieceBreaksBefore(std::string_view raw, bool in_dollar_run);

// The state after the raw piece `raw`, given the state before it.
bool InDollarRunAfterPiece(std::string_view raw, bool in_dollar_run);

}  // namespace splitta::conversion
