// Replacing an existing output file: what must reach the disk before the file is replaced, and
// what is left behind when a step fails or a signal ends the program.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/output_file.h"
#include "conversion/text_file.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_call_faults.h"

namespace splitta::conversion {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::RunInChild;
using splitta::testing::TInjectedFaults;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;
using Names = std::vector<std::string>;

const std::string kOld = "the old content, which must survive every failure\n";

class OutputFileTest : public ::testing::Test {
 protected:
  OutputFileTest() { WriteFileBytes(path_, kOld); }

  void ExpectOldFileAlone() {
    EXPECT_EQ(ReadFileBytes(path_), kOld);
    EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
  }

  TScratchDir dir_;
  const std::string path_ = dir_ / "out.txt";
};

// Whether the temporary file beside the target is nameless (O_TMPFILE) or has a hidden name,
// as on file systems without nameless files.
enum class TTemporaryKind { kUnnamed, kNamed };

void PrintTo(TTemporaryKind kind, std::ostream* out) {
  *out << (kind == TTemporaryKind::kUnnamed ? "unnamed" : "named");
}

std::string KindName(const ::testing::TestParamInfo<TTemporaryKind>& info) {
  return info.param == TTemporaryKind::kUnnamed ? "Unnamed" : "Named";
}

class TemporaryKindTest : public OutputFileTest,
                          public ::testing::WithParamInterface<TTemporaryKind> {
 protected:
  void SetUp() override {
    if (GetParam() == TTemporaryKind::kNamed) faults_.RefuseUnnamedFiles();
  }

  TInjectedFaults faults_;
};

TEST_P(TemporaryKindTest, ReplacesTheFileAndLeavesNoOtherName) {
  WriteResultText(path_, "new");
  EXPECT_EQ(ReadFileBytes(path_), "new\n");
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
}

// The new bytes must be on disk before the name points at them: a flush that fails ends the
// replacement, and one made only after the rename would come too late to keep the old file.
TEST_P(TemporaryKindTest, FailedFlushKeepsTheOldFileAndLeavesNoName) {
  faults_.FailFsync(EIO);
  try {
    WriteResultText(path_, "new");
    ADD_FAILURE() << "a failed flush must fail the write";
  } catch (const TextFileError& error) {
    EXPECT_EQ(error.Code(), 101);
    EXPECT_STREQ(error.Text(), "Disk Full");
  }
  ExpectOldFileAlone();
}

// A temporary name must vanish with the program that made it, when a signal ends it.
TEST_P(TemporaryKindTest, SignalDuringTheWriteLeavesNoName) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const auto outcome = RunInChild([&] {
      TOutputFile output(path_);
      output.Append(std::string(100'000, 'n'));
      ::raise(signal_number);
      return std::string("still running after the signal");
    });
    EXPECT_FALSE(outcome.returned) << outcome.report;
    EXPECT_EQ(outcome.report, "child killed by signal " + std::to_string(signal_number));
    ExpectOldFileAlone();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryKindTest,
                         ::testing::Values(TTemporaryKind::kUnnamed, TTemporaryKind::kNamed),
                         KindName);

TEST_F(OutputFileTest, NothingChangesWithoutCommit) {
  {
    TOutputFile output(path_);
    output.Append("new content that is never committed");
  }
  ExpectOldFileAlone();
}

// A file with a second name is replaced under the name given; the other name keeps what it
// had, as a hard-linked backup must.
TEST_F(OutputFileTest, HardLinkedFileIsReplacedUnderItsNameOnly) {
  ASSERT_EQ(::link(path_.c_str(), (dir_ / "backup.txt").c_str()), 0);
  WriteResultText(path_, "new");
  EXPECT_EQ(ReadFileBytes(path_), "new\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "backup.txt"), kOld);
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"backup.txt", "out.txt"}));
}

// A mounted file cannot be renamed over: it is rewritten in place instead.
TEST_F(OutputFileTest, MountPointIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  const std::string source = dir_ / "source.txt";
  WriteFileBytes(source, kOld);
  if (::mount(source.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount a file here: " << std::strerror(errno);
  }
  WriteResultText(path_, "new");
  EXPECT_EQ(ReadFileBytes(path_), "new\n");
  EXPECT_EQ(ReadFileBytes(source), "new\n") << "the mounted file itself must be written";
  ::umount2(path_.c_str(), MNT_DETACH);
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"out.txt", "source.txt"}));
}

}  // namespace
}  // namespace splitta::conversion
