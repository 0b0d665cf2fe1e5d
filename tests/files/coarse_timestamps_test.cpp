// SPDX-License-Identifier: GPL-3.0-or-later
// A write that keeps the size, on a file system whose timestamps hold whole seconds, leaves the
// file's size and times as they were: only the change watch sees it, and the file keeps it.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "files/file_state.h"
#include "files/output_file.h"
#include "files/system_calls.h"
#include "tests/files/file_outcome.h"
#include "tests/files/rewrite_scene.h"
#include "tests/support/loop_mount.h"
#include "tests/support/scratch_dir.h"

namespace splitta::files {
namespace {

using splitta::testing::ReadFileBytes;
using splitta::testing::TExt2LoopMount;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;

const std::string kOld = "the old content\n";
const std::string kNew = "the new content, which must not replace the other program's\n";
const std::string kOverwritten = "THE OLD content\n";  // the other program's, of the same size
constexpr int kAttempts = 5;

struct stat StateOf(const std::string& path) {
  struct stat state {};
  ::stat(path.c_str(), &state);
  return state;
}

// Sleeps until the clock that file times come from has just begun a new second.
void AwaitNewSecond() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec) +
                              std::chrono::milliseconds(5));
}

// Writes the file afresh, opens it as output, lets another program write the same number of
// bytes, and commits; the outcome, once the other write fell within the second the file was
// written in, so that its size and times show nothing.
std::string OutcomeOfAnUnseenWrite(const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    AwaitNewSecond();
    WriteFileBytes(path, kOld);
    const struct stat written = StateOf(path);
    if (written.st_mtim.tv_nsec != 0) return "the file system keeps finer times than seconds";
    struct stat overwritten {};
    const std::string outcome = OutcomeOf([&] {
      TOutputFile output(path);
      output.Append(kNew);
      const TFileDescriptor other(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
      if (::pwrite(other.Get(), kOverwritten.data(), 7, 0) != 7) return;
      overwritten = StateOf(path);
      output.Commit();
    });
    if (Untouched(overwritten, written)) return outcome;
  }
  return "no write fell within one second";
}

class CoarseTimestampsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mount_.Mounted()) GTEST_SKIP() << mount_.Why();
  }

  TScratchDir dir_;
  TExt2LoopMount mount_{dir_ / "ext2", std::size_t{8} << 20};
};

TEST_F(CoarseTimestampsTest, ReplacementKeepsASameSizeWrite) {
  const std::string path = dir_ / "ext2/out.txt";
  EXPECT_EQ(OutcomeOfAnUnseenWrite(path), "changed meanwhile");
  EXPECT_EQ(ReadFileBytes(path), kOverwritten);
}

TEST_F(CoarseTimestampsTest, RewriteInPlaceKeepsASameSizeWrite) {
  const std::string path = NobodysFileInRootsDirectory(dir_ / "ext2/closed", kOld);
  EXPECT_EQ(AsNobody([&] {
              // Rewritten in place, as a check that the scene is what it is meant to be.
              if (TOutputFile(path).Method() != TOutputFile::TMethod::kRewriteInPlace) {
                return std::string("not rewritten in place");
              }
              return OutcomeOfAnUnseenWrite(path);
            }),
            "changed meanwhile");
  EXPECT_EQ(ReadFileBytes(path), kOverwritten);
}

}  // namespace
}  // namespace splitta::files
