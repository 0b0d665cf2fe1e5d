// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/elapsed_time.h"

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace splitta::conversion {
namespace {

// ---- FormatElapsed ----

struct FormatCase {
  std::string name;
  // Signed, because the table also feeds in negative values; a clock that passes midnight yields
  // one.
  std::int32_t seconds;
  std::string want;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages, so
// a failing row shows its name rather than raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// Zero hours or minutes are left out while the seconds part stays: 3600 gives "1h 0s", not "1h 0m
// 0s". Negative input divides towards zero and only the seconds keep their sign. -3700 is -1 hour,
// -1 minute and -40 seconds, of which just "-40s" is expected.
const FormatCase kFormatCases[] = {
    {"Zero", 0, "0s"},
    {"JustUnderAMinute", 59, "59s"},
    {"OneMinute", 60, "1m 0s"},
    {"OneMinuteOneSecond", 61, "1m 1s"},
    {"JustUnderAnHour", 3599, "59m 59s"},
    {"OneHourNoMinutePart", 3600, "1h 0s"},
    {"OneHourOneSecond", 3601, "1h 1s"},
    {"OneHourOneMinute", 3660, "1h 1m 0s"},
    {"OneHourOneMinuteOneSecond", 3661, "1h 1m 1s"},
    {"TwoOfEach", 7322, "2h 2m 2s"},
    {"JustUnderADay", 86399, "23h 59m 59s"},
    {"HoursNotReducedToDays", 90000, "25h 0s"},
    {"NegativeSeconds", -5, "-5s"},
    {"NegativeWholeMinute", -60, "0s"},
    {"NegativeOverAnHour", -3700, "-40s"},
};

class FormatElapsedTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatElapsedTest, GivesTheExactText) {
  EXPECT_EQ(FormatElapsed(GetParam().seconds), GetParam().want);
}

// The lambda turns the row's name into the test's suffix, so names must be unique within the table
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FormatElapsedTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& test_info) { return test_info.param.name; });

// ---- ClockDifference ----

TClockReading At(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                 std::uint16_t hundredths) {
  return TClockReading{hour, minute, second, hundredths};
}

struct DifferenceCase {
  std::string name;
  TClockReading start;
  TClockReading end;
  std::int32_t want_seconds;
  std::string want_text;
};

void PrintTo(const DifferenceCase& c, std::ostream* os) { *os << c.name; }

// Worked rows: 9:59:30 is second 35970 and 10:01:35 is second 36095, hence 125. Across midnight it
// is 10 - 86390 = -86380, with no day added, and the text then keeps just the -40 seconds left
// after hours and minutes.
const DifferenceCase kDifferenceCases[] = {
    // Whole-second readings are subtracted: two hundredths across a second boundary count 1.
    {"AcrossASecondBoundary", At(10, 0, 0, 99), At(10, 0, 1, 1), 1, "1s"},
    {"WithinOneSecond", At(10, 0, 0, 1), At(10, 0, 0, 99), 0, "0s"},
    {"AcrossMinutesAndAnHour", At(9, 59, 30, 0), At(10, 1, 35, 0), 125, "2m 5s"},
    {"AcrossMidnight", At(23, 59, 50, 0), At(0, 0, 10, 0), -86380, "-40s"},
    {"WholeDayApart", At(0, 0, 0, 0), At(23, 59, 59, 99), 86399, "23h 59m 59s"},
};

class ClockDifferenceTest : public ::testing::TestWithParam<DifferenceCase> {};

// Feeds the computed difference, not the wanted one, into FormatElapsed, so each row also checks
// the two functions chained.
TEST_P(ClockDifferenceTest, SubtractsWholeSecondsOfTheDay) {
  const DifferenceCase& c = GetParam();
  const std::int32_t seconds = ClockDifference(c.start, c.end);
  EXPECT_EQ(seconds, c.want_seconds);
  EXPECT_EQ(FormatElapsed(seconds), c.want_text);
}

INSTANTIATE_TEST_SUITE_P(Table, ClockDifferenceTest, ::testing::ValuesIn(kDifferenceCases),
                         [](const auto& test_info) { return test_info.param.name; });

// ---- ReadClock ----

// Runs `check` in a child process, so that TZ and the zone offset of this process stay as they
// were. Gives what `check` returned: empty when all was well, else the complaint.
std::string RunInChild(const std::function<std::string()>& check) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "pipe failed";
  // The pipe has to exist before the fork, so that both processes inherit its ends: the child
  // writes to [1], the parent reads from [0].
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string complaint = check();
    std::size_t written = 0;
    // write may accept fewer bytes than asked for, so the loop goes on from where the last call
    // stopped.
    while (written < complaint.size()) {
      const ssize_t n = write(pipe_ends[1], complaint.data() + written, complaint.size() - written);
      if (n <= 0) _exit(2);
      written += static_cast<std::size_t>(n);
    }
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, and
    // keeps the child from running on into the remaining tests.
    _exit(0);
  }
  // The parent must drop its own copy of the write end, or the read loop below would never see end
  // of file and would hang.
  close(pipe_ends[1]);
  std::string complaint;
  char buffer[256];
  ssize_t n;
  // Drains the pipe before waiting: a child blocked on a full pipe could never exit if waitpid
  // came first.
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
    complaint.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that crashes before writing leaves an empty complaint, which would look like success;
  // the suffix makes it a failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) complaint += " (child did not exit cleanly)";
  return complaint;
}

std::string Describe(const TClockReading& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", r.Hour, r.Minute, r.Second, r.Hundredths);
  return text;
}

// How the moment `seconds` should read: `broken_down` turns it into a time of day.
using BreakDown = std::function<std::tm(std::time_t)>;

std::tm LocalTime(std::time_t seconds) {
  std::tm result{};
  localtime_r(&seconds, &result);
  return result;
}

// Does not depend on TZ, which makes it the yardstick for fixed offsets and for zones without
// data.
std::tm UtcTime(std::time_t seconds) {
  std::tm result{};
  gmtime_r(&seconds, &result);
  return result;
}

// Takes a reading between two clock samples; the reading must match how one of the two
// moments breaks down (the second may change between them). Empty when it does.
std::string CheckReadingMatches(const BreakDown& break_down) {
  timeval before{};
  gettimeofday(&before, nullptr);
  const TClockReading reading = ReadClock();
  timeval after{};
  gettimeofday(&after, nullptr);
  // Hundredths get a range check only, since the samples are compared by whole seconds.
  if (reading.Hundredths > 99) return "hundredths out of range: " + Describe(reading);
  std::string seen;
  // If the samples fall at 10:00:00 and 10:00:01, a reading of either second passes.
  for (const std::time_t moment : {before.tv_sec, after.tv_sec}) {
    const std::tm want = break_down(moment);
    if (reading.Hour == want.tm_hour && reading.Minute == want.tm_min &&
        reading.Second == want.tm_sec) {
      return "";
    }
    char text[32];
    std::snprintf(text, sizeof text, " %02d:%02d:%02d", want.tm_hour, want.tm_min, want.tm_sec);
    seen += text;
  }
  return "read " + Describe(reading) + ", expected one of" + seen;
}

struct ZoneCase {
  std::string name;
  std::string tz;
  bool expect_utc;  // no zone data: the reading is the UTC time of day
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.tz; }

// Offsets with half and quarter hours would expose an offset that was rounded to whole hours.
const ZoneCase kZoneCases[] = {
    {"Kolkata", "Asia/Kolkata", false},      // +05:30, no daylight-saving time
    {"StJohns", "America/St_Johns", false},  // -03:30 or -02:30
    {"Chatham", "Pacific/Chatham", false},   // +12:45 or +13:45
    {"LosAngeles", "America/Los_Angeles", false}, {"Utc", "UTC", true},
    {"NoZoneData", "Nowhere/None", true},
};

class ReadClockZoneTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ReadClockZoneTest, ReadsTheLocalTimeOfDay) {
  const ZoneCase& c = GetParam();
  const std::string complaint = RunInChild([&c] {
    // TZ must be set before InitialiseZoneOffset, which takes the offset that ReadClock goes on
    // using.
    setenv("TZ", c.tz.c_str(), 1);
    InitialiseZoneOffset();
    return CheckReadingMatches(c.expect_utc ? UtcTime : LocalTime);
  });
  // The check happens in the parent: a GoogleTest failure recorded in the child would be lost when
  // it exits.
  EXPECT_EQ(complaint, "");
}

INSTANTIATE_TEST_SUITE_P(Zones, ReadClockZoneTest, ::testing::ValuesIn(kZoneCases),
                         [](const auto& test_info) { return test_info.param.name; });

TEST(ReadClockTest, KeepsTheOffsetTakenAtStartUp) {
  const std::string complaint = RunInChild([] {
    setenv("TZ", "Europe/Berlin", 1);
    InitialiseZoneOffset();
    // Must be taken while Berlin is still in force, as LocalTime follows the current zone.
    const long start_up_offset = LocalTime(std::time(nullptr)).tm_gmtoff;
    // Another zone takes over, as a daylight-saving change would move the offset.
    setenv("TZ", "Asia/Kolkata", 1);
    // localtime_r need not look at TZ again by itself, so the change is made to take effect here.
    tzset();
    // With equal offsets the test would pass whether or not the old one was kept.
    if (LocalTime(std::time(nullptr)).tm_gmtoff == start_up_offset) {
      return std::string("the zones should differ");
    }
    // Adding the saved offset to a UTC moment gives the Berlin time of day. With an offset of
    // 3600, 12:00 UTC must read 13:00; a reading that followed Kolkata would show 17:30.
    return CheckReadingMatches(
        [start_up_offset](std::time_t moment) { return UtcTime(moment + start_up_offset); });
  });
  EXPECT_EQ(complaint, "");
}

}  // namespace
}  // namespace splitta::conversion
