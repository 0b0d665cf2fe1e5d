// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress_meter.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cinttypes>
#include <utility>

namespace splitta::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// A conversion that is over sooner shows no line at all, and a later first frame has a rate
// and a time left worth reading.
constexpr auto kFirstDrawAfter = std::chrono::milliseconds(500);

std::string MinutesAndSeconds(double seconds) {
  const auto whole = static_cast<std::uint64_t>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, whole / 60, whole % 60);
  return text;
}

}  // namespace

std::string ProgressLine(const std::string& label, std::uint64_t done_bytes,
                         std::uint64_t total_bytes, double elapsed_seconds) {
  // A file that grows while it is read stops at 100%.
  const double fraction = total_bytes == 0 || done_bytes >= total_bytes
                              ? 1.0
                              : static_cast<double>(done_bytes) / static_cast<double>(total_bytes);
  std::string line = label + "  " + std::to_string(static_cast<int>(fraction * 100.0)) + "%";
  if (elapsed_seconds > 0.0 && done_bytes > 0) {
    const double bytes_per_second = static_cast<double>(done_bytes) / elapsed_seconds;
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.1f MB/s", bytes_per_second / 1e6);
    line += rate;
    const double left =
        static_cast<double>(total_bytes - std::min(done_bytes, total_bytes)) / bytes_per_second;
    line += "  " + MinutesAndSeconds(left) + " left";
  }
  return line;
}

TProgressMeter::TProgressMeter(std::FILE* terminal, std::string label, std::uint64_t total_bytes)
    : terminal_(terminal), label_(std::move(label)), total_bytes_(total_bytes) {}

TProgressMeter::~TProgressMeter() {
  if (!drawn_) return;
  std::fputs("\r\033[K", terminal_);  // leave the line empty for what follows
  std::fflush(terminal_);
}

void TProgressMeter::Update(std::uint64_t done_bytes) {
  const Clock::time_point now = Clock::now();
  if (now - start_ < kFirstDrawAfter || (drawn_ && now - last_draw_ < kRedrawInterval)) return;
  last_draw_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line = ProgressLine(label_, done_bytes, total_bytes_, elapsed);
  // A line that wrapped could not be drawn again in place: it ends before the last column.
  winsize size{};
  if (::ioctl(::fileno(terminal_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      line.size() >= size.ws_col) {
    std::size_t end = size.ws_col - 1u;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    line.resize(end);
  }
  std::fprintf(terminal_, "\r\033[K%s", line.c_str());
  std::fflush(terminal_);
}

}  // namespace splitta::cli
