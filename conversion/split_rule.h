// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The splitting rule, stated once, as data: which bytes a line break follows, which byte it
// precedes where a run of that byte starts, and which bytes joining drops. Every kernel builds
// its compares, masks and tables from this description, and the stream its block edges; a rule
// with other bytes is split by the same code.
namespace splitta::conversion {

// A few ASCII bytes, none of them zero (the kernels pad with zero bytes, which must never act).
struct TByteSet {
  char bytes[8] = {};
  std::size_t size = 0;

  constexpr TByteSet() = default;
  constexpr explicit TByteSet(std::string_view text) : size(text.size()) {
    std::copy(text.begin(), text.end(), bytes);
  }

  constexpr bool Has(char byte) const {
    return std::find(bytes, bytes + size, byte) != bytes + size;
  }

  friend constexpr bool operator==(const TByteSet&, const TByteSet&) = default;
};

struct TSplitRule {
  // A line break follows each of these bytes.
  TByteSet breaks_after;
  // A line break precedes this byte where it starts a run of it, unless it is the first byte of
  // the text: before the first byte, as after this byte, a run counts as going on.
  char run_byte;
  // Joining drops these bytes, as if they had never been there; a run goes on across them.
  TByteSet dropped;

  constexpr bool Drops(char byte) const { return dropped.Has(byte); }
  constexpr bool BreaksAfter(char byte) const { return breaks_after.Has(byte); }
  constexpr bool BreaksBefore(char byte, bool in_run) const { return byte == run_byte && !in_run; }
  // Whether a run goes on after a joined byte.
  constexpr bool InRunAfter(char byte) const { return byte == run_byte; }
  // The line breaks a joined byte gets: 0, 1 or 2.
  constexpr std::size_t LineBreaksOf(char byte, bool in_run) const {
    return std::size_t{BreaksBefore(byte, in_run)} + std::size_t{BreaksAfter(byte)};
  }

  // The run byte alone, as a set.
  constexpr TByteSet RunByteSet() const { return TByteSet(std::string_view(&run_byte, 1)); }

  // Every byte the rule acts on: those a break follows, the run byte, and with `with_dropped`
  // the dropped ones.
  constexpr TByteSet MarkBytes(bool with_dropped) const {
    TByteSet marks = breaks_after;
    marks.bytes[marks.size++] = run_byte;
    if (with_dropped) {
      for (std::size_t k = 0; k < dropped.size; ++k) marks.bytes[marks.size++] = dropped.bytes[k];
    }
    return marks;
  }

  // What the kernels take for granted: every byte ASCII and not zero, no byte in two roles, and
  // room for all of them in one set.
  constexpr bool IsWellFormed() const {
    if (breaks_after.size + 1 + dropped.size > sizeof TByteSet{}.bytes) return false;
    const TByteSet marks = MarkBytes(true);
    for (std::size_t k = 0; k < marks.size; ++k) {
      if (marks.bytes[k] <= 0) return false;
      if (std::count(marks.bytes, marks.bytes + marks.size, marks.bytes[k]) != 1) return false;
    }
    return true;
  }

  // For a text whose pieces are split each on its own, as if a run went on before each:
  // whether the first joined byte of the raw piece `raw` gets a line break after all, given the
  // state the pieces before it leave.
  constexpr bool PieceBreaksBefore(std::string_view raw, bool in_run) const {
    const auto first =
        std::find_if_not(raw.begin(), raw.end(), [this](char byte) { return Drops(byte); });
    return first != raw.end() && BreaksBefore(*first, in_run) && !BreaksBefore(*first, true);
  }

  // Whether a run goes on after the raw piece `raw`, given the state before it.
  constexpr bool InRunAfterPiece(std::string_view raw, bool in_run) const {
    const auto last =
        std::find_if_not(raw.rbegin(), raw.rend(), [this](char byte) { return Drops(byte); });
    return last == raw.rend() ? in_run : InRunAfter(*last);
  }

  friend constexpr bool operator==(const TSplitRule&, const TSplitRule&) = default;
};

// The designed rule: a line break after every ".", and before every "$" that starts a run of
// "$" and is not the first byte of the text; CR and LF are dropped.
inline constexpr TSplitRule kSplitRule = {TByteSet("."), '$', TByteSet("\r\n")};
static_assert(kSplitRule.IsWellFormed());

// The run bytes of 64 bytes (bit k: byte k) that start a run: those whose byte before is no run
// byte. Bit 0 of `run_byte_before` stands for the byte before the first, set where it is a run
// byte or there is none.
constexpr std::uint64_t RunStarts(std::uint64_t run_bytes, std::uint64_t run_byte_before) {
  return run_bytes & ~(run_bytes << 1 | run_byte_before);
}

}  // namespace splitta::conversion
