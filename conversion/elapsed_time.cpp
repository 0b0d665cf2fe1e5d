// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/elapsed_time.h"

#include <sys/time.h>

#include <ctime>

namespace splitta::conversion {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Seconds to add to UTC for local time; written once at start-up, before the first reading.
std::int64_t zone_offset_seconds = 0;

}  // namespace

void InitialiseZoneOffset() {
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Without readable zone data the C library falls back to UTC, whose offset is 0.
  zone_offset_seconds = localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

TClockReading ReadClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  const std::int64_t local_seconds = static_cast<std::int64_t>(now.tv_sec) + zone_offset_seconds;
  // Floor modulo, so that a local time before 1970 still gives a time of day.
  const std::int64_t day_seconds =
      ((local_seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
  return TClockReading{
      .Hour = static_cast<std::uint16_t>(day_seconds / 3600),
      .Minute = static_cast<std::uint16_t>(day_seconds % 3600 / 60),
      .Second = static_cast<std::uint16_t>(day_seconds % 60),
      .Hundredths = static_cast<std::uint16_t>(now.tv_usec / 10000),
  };
}

std::int32_t ClockDifference(const TClockReading& start, const TClockReading& end) {
  const auto seconds_of_day = [](const TClockReading& reading) {
    return std::int32_t{reading.Hour} * 3600 + std::int32_t{reading.Minute} * 60 +
           std::int32_t{reading.Second};
  };
  return seconds_of_day(end) - seconds_of_day(start);
}

std::string FormatElapsed(std::int32_t seconds) {
  // Division truncates toward zero: every part of a negative value is negative or 0, so only
  // its seconds part is shown.
  const std::int32_t hours = seconds / 3600;
  const std::int32_t rest = seconds % 3600;
  const std::int32_t minutes = rest / 60;
  std::string text;
  if (hours > 0) text += std::to_string(hours) + "h ";
  if (minutes > 0) text += std::to_string(minutes) + "m ";
  text += std::to_string(rest % 60) + "s";
  return text;
}

}  // namespace splitta::conversion
