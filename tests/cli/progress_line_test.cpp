// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the progress line; drawing it on a terminal is tested through the program.
#include "cli/progress_meter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace splitta::cli {
namespace {

// Names each instance after its case.
template <typename TCase>
std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
  return info.param.name;
}

struct LineCase {
  const char* name;
  std::uint64_t done_bytes;
  std::uint64_t total_bytes;
  double elapsed_seconds;
  std::string want;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

const LineCase kLineCases[] = {
    {"AtTheStartOnlyThePercentage", 0, 100'000'000, 0.0, "in.txt  0%"},
    {"HalfWayAtFiftyMegabytesASecond", 50'000'000, 100'000'000, 1.0,
     "in.txt  50%  50.0 MB/s  0:01 left"},
    {"MinutesLeft", 10'000'000, 1'000'000'000, 1.0, "in.txt  1%  10.0 MB/s  1:39 left"},
    {"NeverAboveAHundred", 120'000'000, 100'000'000, 2.0, "in.txt  100%  60.0 MB/s  0:00 left"},
    {"EmptyInputIsDone", 0, 0, 0.5, "in.txt  100%"},
};

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, Reads) {
  const LineCase& c = GetParam();
  EXPECT_EQ(ProgressLine("in.txt", c.done_bytes, c.total_bytes, c.elapsed_seconds), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressLineTest, ::testing::ValuesIn(kLineCases),
                         CaseName<LineCase>);

}  // namespace
}  // namespace splitta::cli
