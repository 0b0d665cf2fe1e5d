// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace splitta::cli {

// One line on a terminal, redrawn in place: percentage, throughput and time left.
class TProgressMeter {
 public:
  // Draws on `terminal` (which must be a terminal) for an input of `total_bytes`.
  TProgressMeter(std::FILE* terminal, std::string label, std::uint64_t total_bytes);
  ~TProgressMeter();
  TProgressMeter(const TProgressMeter&) = delete;
  TProgressMeter& operator=(const TProgressMeter&) = delete;

  // Draws the line from half a second on, and redraws it at most a few times a second.
  void Update(std::uint64_t done_bytes);

 private:
  using Clock = std::chrono::steady_clock;

  std::FILE* terminal_;
  std::string label_;
  std::uint64_t total_bytes_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
  bool drawn_ = false;
};

// The text of one progress line: "label  42%  512.0 MB/s  0:03 left".
std::string ProgressLine(const std::string& label, std::uint64_t done_bytes,
                         std::uint64_t total_bytes, double elapsed_seconds);

}  // namespace splitta::cli
