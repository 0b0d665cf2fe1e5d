// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace splitta::conversion {

// A local time of day, without a date.
struct TClockReading {
  std::uint16_t Hour = 0;        // 0 to 23
  std::uint16_t Minute = 0;      // 0 to 59
  std::uint16_t Second = 0;      // 0 to 59
  std::uint16_t Hundredths = 0;  // 0 to 99

  friend bool operator==(const TClockReading&, const TClockReading&) = default;
};

// Takes the local zone's offset from UTC once; later readings keep it, so a daylight-saving
// change while the program runs does not move them. Offset 0 when no zone can be read.
void InitialiseZoneOffset();

// The current local time of day.
TClockReading ReadClock();

// Whole seconds from `start` to `end`, hundredths ignored; negative across local midnight.
std::int32_t ClockDifference(const TClockReading& start, const TClockReading& end);

// The run-time text: "1h 2m 3s", "1m 5s", "0s"; hours and minutes left out when not positive.
std::string FormatElapsed(std::int32_t seconds);

}  // namespace splitta::conversion
