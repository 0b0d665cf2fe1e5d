// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-cli when it is stopped from outside, or fed from outside: signals and SIGKILL in the
// middle of a replacement, an input that goes idle after a failed write, and files that must
// not be converted into themselves.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "tests/cli/cli_process.h"
#include "tests/support/scratch_dir.h"

namespace splitta::cli {
namespace {

using namespace std::chrono_literals;
using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::TCliProcess;
using testing::TCliRun;
using testing::TCliSetup;
using testing::WriteFileBytes;
using Names = std::vector<std::string>;

const std::string kSample = "First one. Second$$ two\r\nthird.$x\xE2\x82\xAC.\r\nLast line";

std::string Repeated(const std::string& text, std::size_t size) {
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) bytes.append(text, 0, std::min(text.size(), size - bytes.size()));
  return bytes;
}

class CliInterruptionTest : public ::testing::Test {
 protected:
  TCliSetup InDirectory() const {
    TCliSetup setup;
    setup.working_directory = dir_.Path();
    return setup;
  }

  testing::TScratchDir dir_;
};

TEST_F(CliInterruptionTest, AFailedWriteIsReportedWhileTheInputIsIdle) {
  TCliSetup setup = InDirectory();
  setup.piped_input = Repeated(kSample, 600'000);
  setup.input_stays_open = true;
  const TCliRun run = TCliProcess({"-o", "/dev/full"}, setup).Wait(30s);
  EXPECT_FALSE(run.timed_out) << "the failure waited for the idle input";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "splitta-cli: cannot write /dev/full: No space left on device\n");
}

// A device or a FIFO given to --in-place is neither read nor written: converting /dev/zero
// into itself would fill memory, a block device would get text over its raw bytes.
TEST_F(CliInterruptionTest, InPlaceTakesRegularFilesOnly) {
  WriteFileBytes(dir_ / "in.txt", kSample);
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((dir_ / "adir").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir_ / "zero").c_str()), 0);
  const std::string converted = conversion::SplitAtDots(conversion::ReadJoinedText(dir_ / "in.txt"),
                                                        conversion::TLineEndStyle::lesLinux) +
                                "\n";
  const TCliRun run =
      TCliProcess({"-i", "/dev/zero", "fifo", "adir", "zero", "in.txt"}, InDirectory()).Wait(30s);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error,
            "splitta-cli: skipping /dev/zero: not a regular file\n"
            "splitta-cli: skipping fifo: not a regular file\n"
            "splitta-cli: skipping adir: not a regular file\n"
            "splitta-cli: skipping zero: not a regular file\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "in.txt"), converted) << "the regular file is still converted";
  struct stat fifo {};
  ASSERT_EQ(::lstat((dir_ / "fifo").c_str(), &fifo), 0);
  EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "fifo", "in.txt", "zero"}));
}

// Whether `pid` has a file open in `directory`, other than `target`, with some bytes in it: the
// new content of a replacement, part-way.
bool HoldsNewBytesFor(pid_t pid, const std::string& directory, const std::string& target) {
  const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
  DIR* const listing = ::opendir(descriptors.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string link = descriptors + "/" + entry->d_name;
    char path[4096];
    const ssize_t size = ::readlink(link.c_str(), path, sizeof path);
    struct stat file {};
    if (size > 0 && std::string_view(path, static_cast<std::size_t>(size)).starts_with(directory) &&
        std::string_view(path, static_cast<std::size_t>(size)) != target &&
        ::stat(link.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0) {
      found = true;
    }
  }
  ::closedir(listing);
  return found;
}

class CliSignalTest : public CliInterruptionTest, public ::testing::WithParamInterface<int> {};

TEST_P(CliSignalTest, EndsAReplacementWithoutATrace) {
  const std::string old = "the old output\n";
  WriteFileBytes(dir_ / "out.txt", old);
  TCliSetup setup = InDirectory();
  setup.piped_input = Repeated(kSample, 1024 * 1024);
  setup.input_stays_open = true;
  TCliProcess cli({"-o", "out.txt"}, setup);
  const auto on_its_way = [&] {
    return HoldsNewBytesFor(cli.Pid(), dir_.Path() + "/", dir_ / "out.txt");
  };
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (!on_its_way() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(on_its_way()) << "no new content on its way";
  ::kill(cli.Pid(), GetParam());
  const TCliRun run = cli.Wait(30s);
  EXPECT_EQ(run.status, -GetParam());
  EXPECT_EQ(ReadFileBytes(dir_ / "out.txt"), old);
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const auto& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

// Killed at any moment of a conversion in place, the file holds either all of its old content
// or all of the new, and nothing else is left in its directory.
TEST_F(CliInterruptionTest, KilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  const std::string old = Repeated(kSample, 32 * 1024 * 1024);
  WriteFileBytes(dir_ / "doc", old);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(TCliProcess({"-i", "doc"}, InDirectory()).Wait(120s).status, 0);
  const auto whole_run = std::chrono::steady_clock::now() - start;
  const std::string converted = ReadFileBytes(dir_ / "doc");
  ASSERT_NE(converted, old);

  std::mt19937 random(20261216);
  std::uniform_int_distribution<long long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(whole_run).count() * 6 / 5);
  for (int round = 0; round < 8; ++round) {
    WriteFileBytes(dir_ / "doc", old);
    TCliProcess cli({"-i", "doc"}, InDirectory());
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(cli.Pid(), SIGKILL);
    cli.Wait(120s);
    const std::string now = ReadFileBytes(dir_ / "doc");
    EXPECT_TRUE(now == old || now == converted)
        << "round " << round << ": " << now.size() << " bytes, neither old nor new";
    EXPECT_EQ(ListDirectory(dir_.Path()), Names{"doc"}) << "round " << round;
  }
}

}  // namespace
}  // namespace splitta::cli
