// SPDX-License-Identifier: GPL-3.0-or-later
// Files of pseudo file systems (proc, sysfs, cgroup ...) look like regular files, but each write
// to one is a command: writing /proc/sys/kernel/hostname renames the host. Both front ends
// refuse such a file as "not a regular file" before a byte is written. The runs happen in a UTS
// namespace of their own, so that the host keeps its name even when a refusal fails.
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <ostream>
#include <string>

#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "tests/cli/cli_process.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace splitta::cli {
namespace {

using testing::TScratchDir;
using testing::WriteFileBytes;

const std::string kHostNameFile = "/proc/sys/kernel/hostname";
const std::string kHostName = "host.of.the.test";
constexpr char kCannotIsolate[] = "cannot isolate the host name: ";

enum class TPath { kWindow, kOutputOption, kInPlace };

struct TPseudoCase {
  const char* name;
  TPath path;
  std::string refusal;  // what the front end says
};

void PrintTo(const TPseudoCase& c, std::ostream* out) { *out << c.name; }

const TPseudoCase kCases[] = {
    {"Window", TPath::kWindow, "exception: Access denied"},
    {"OutputOption", TPath::kOutputOption,
     "splitta-cli: cannot write " + kHostNameFile + ": not a regular file\n"},
    {"InPlace", TPath::kInPlace,
     "splitta-cli: skipping " + kHostNameFile + ": not a regular file\n"},
};

// Runs the case in a new UTS namespace: what the front end said, a line break, and the host
// name afterwards.
std::string RunIsolated(const TPseudoCase& c, const std::string& input) {
  if (::unshare(CLONE_NEWUTS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0) {
    return kCannotIsolate + std::string(std::strerror(errno));
  }
  if (::sethostname(kHostName.data(), kHostName.size()) != 0) {
    return kCannotIsolate + std::string(std::strerror(errno));
  }
  std::string said;
  switch (c.path) {
    case TPath::kWindow:
      try {
        conversion::WriteResultText(kHostNameFile,
                                    conversion::SplitAtDots(conversion::ReadJoinedText(input),
                                                            conversion::TLineEndStyle::lesLinux));
        said = "converted";
      } catch (const std::exception& error) {
        said = std::string("exception: ") + error.what();
      }
      break;
    case TPath::kOutputOption:
      said = testing::RunCli({"-s", "lf", input, "-o", kHostNameFile}).error;
      break;
    case TPath::kInPlace:
      said = testing::RunCli({"-s", "lf", "-i", kHostNameFile}).error;
      break;
  }
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return said + "\n" + name;
}

class PseudoFileTest : public ::testing::TestWithParam<TPseudoCase> {};

TEST_P(PseudoFileTest, IsRefusedBeforeAnythingIsWritten) {
  const TScratchDir dir;
  WriteFileBytes(dir / "in.txt", "First. Second.\n");
  const testing::TChildOutcome outcome =
      testing::RunInChild([&] { return RunIsolated(GetParam(), dir / "in.txt"); });
  ASSERT_TRUE(outcome.returned) << outcome.report;
  if (outcome.report.starts_with(kCannotIsolate)) GTEST_SKIP() << outcome.report;
  EXPECT_EQ(outcome.report, GetParam().refusal + "\n" + kHostName);
}

INSTANTIATE_TEST_SUITE_P(Paths, PseudoFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace splitta::cli
