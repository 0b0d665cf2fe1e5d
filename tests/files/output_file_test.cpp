// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing an existing output file: what must reach the disk before the file is replaced, and
// what is left behind when a step fails or a signal ends the program.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "files/file_error.h"
#include "files/file_system.h"
#include "files/in_place_rewrite.h"
#include "files/output_file.h"
#include "files/system_calls.h"
#include "tests/files/file_outcome.h"
#include "tests/files/replayed_content.h"
#include "tests/support/child_process.h"
#include "tests/support/file_security.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_call_faults.h"

namespace splitta::files {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::RunInChild;
using splitta::testing::TInjectedFaults;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;
using Names = std::vector<std::string>;

const std::string kOld = "the old content, which must survive every failure\n";

// The whole content and its final line end, as the window writes its result.
void WriteWhole(const std::string& path, std::string_view text) {
  TOutputFile(path).CommitWhole({text, "\n"});
}

struct stat StateOf(int fd) {
  struct stat state {};
  ::fstat(fd, &state);
  return state;
}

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
  WriteWhole(path_, "new");
  EXPECT_EQ(ReadFileBytes(path_), "new\n");
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
}

// The new bytes must be on disk before the name points at them: a flush that fails ends the
// replacement, and one made only after the rename would come too late to keep the old file.
TEST_P(TemporaryKindTest, FailedFlushKeepsTheOldFileAndLeavesNoName) {
  faults_.FailFsync(EIO);
  try {
    WriteWhole(path_, "new");
    ADD_FAILURE() << "a failed flush must fail the write";
  } catch (const TFileError& error) {
    EXPECT_EQ(error.Step(), TFileStep::kWrite);
    EXPECT_EQ(error.SystemError(), EIO);
  }
  ExpectOldFileAlone();
}

// A temporary name must vanish with the program that made it, when a signal ends it.
TEST_P(TemporaryKindTest, SignalDuringTheWriteLeavesNoName) {
  for (const int signal_number :
       {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1, SIGPWR, SIGIO, SIGRTMIN + 1}) {
    const auto outcome = RunInChild([&] {
      // As it is by default, whatever the test runner was started with (a shell's background
      // job ignores SIGINT).
      ::signal(signal_number, SIG_DFL);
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

// Between the last look at the file and the rename over it, nothing happens that could widen
// the window in which another program's change is lost: the temporary name is given before
// that look, and the handlers that remove it on a signal are installed once for the run, not
// for each file.
TEST_P(TemporaryKindTest, NothingButTheRenameFollowsTheLastCheck) {
  const std::string second = dir_ / "second.txt";
  WriteFileBytes(second, kOld);
  const auto replace = [&](const std::string& path) {
    TInjectedFaults faults;
    if (GetParam() == TTemporaryKind::kNamed) faults.RefuseUnnamedFiles();
    faults.RecordCalls();
    TOutputFile output(path);
    output.Append("new\n");
    output.Commit();
    return TInjectedFaults::RecordedCalls();
  };
  replace(path_);
  const Names calls = replace(second);
  const auto rename = std::find(calls.begin(), calls.end(), "renameat");
  ASSERT_NE(rename, calls.end());
  ASSERT_NE(rename, calls.begin());
  EXPECT_EQ(*(rename - 1), "fstatat") << ::testing::PrintToString(calls);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sigaction"), 0)
      << "the signal handlers were installed again for the second file";
  EXPECT_EQ(ReadFileBytes(second), "new\n");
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
  WriteWhole(path_, "new");
  EXPECT_EQ(ReadFileBytes(path_), "new\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "backup.txt"), kOld);
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"backup.txt", "out.txt"}));
}

// Writing the new content takes away the capabilities carried over to it when it was made, as
// the kernel takes them from any file written: they are carried over again once it is complete.
TEST_F(OutputFileTest, ReplacementKeepsCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to set capabilities";
  const std::string capability = splitta::testing::NetBindServiceCapability();
  if (::setxattr(path_.c_str(), "security.capability", capability.data(), capability.size(), 0) !=
      0) {
    GTEST_SKIP() << "no file capabilities here: " << std::strerror(errno);
  }
  TOutputFile output(path_);
  ASSERT_EQ(output.Method(), TOutputFile::TMethod::kReplacement);
  output.Append("new");
  output.Commit();
  EXPECT_EQ(ReadFileBytes(path_), "new");
  EXPECT_EQ(splitta::testing::CapabilitiesOf(path_), capability);
}

// An append, or an editor's save, made while the new content was prepared would be lost by the
// rename: the replacement is refused, and the file keeps what was written to it meanwhile.
TEST_F(OutputFileTest, FileChangedMeanwhileIsNotReplaced) {
  const auto refused = [](TOutputFile& output) {
    try {
      output.Commit();
      return false;
    } catch (const TFileError& error) {
      return error.Problem() == TFileProblem::kChangedMeanwhile;
    }
  };
  {
    TOutputFile output(path_);
    output.Append("new");
    const TFileDescriptor appender(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_EQ(::write(appender.Get(), "more", 4), 4);
    EXPECT_TRUE(refused(output));
  }
  EXPECT_EQ(ReadFileBytes(path_), kOld + "more");
  {
    TOutputFile output(path_);
    output.Append("new");
    WriteFileBytes(dir_ / "saved", "saved by an editor");
    ASSERT_EQ(::rename((dir_ / "saved").c_str(), path_.c_str()), 0);
    EXPECT_TRUE(refused(output));
  }
  EXPECT_EQ(ReadFileBytes(path_), "saved by an editor");
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
}

// An editor's save that lands between opening the file and looking at its name: what was
// opened is no longer the file under the name, and nothing is decided from it.
TEST_F(OutputFileTest, NameReplacedRightAfterTheOpenIsRefusedWhenOpened) {
  WriteFileBytes(dir_ / "saved", "saved by an editor");
  TInjectedFaults faults;
  faults.ReplaceAfterOpen(path_, dir_ / "saved");
  EXPECT_EQ(OutcomeOf([&] { TOutputFile output(path_); }), "changed meanwhile");
  EXPECT_EQ(ReadFileBytes(path_), "saved by an editor") << "the save must have landed";
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
}

// A mounted file cannot be renamed over: it is rewritten in place instead.
TEST_F(OutputFileTest, MountPointIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  const std::string source = dir_ / "source.txt";
  WriteFileBytes(source, kOld);
  if (::mount(source.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount a file here: " << std::strerror(errno);
  }
  WriteWhole(path_, "new");
  EXPECT_EQ(ReadFileBytes(path_), "new\n");
  EXPECT_EQ(ReadFileBytes(source), "new\n") << "the mounted file itself must be written";
  ::umount2(path_.c_str(), MNT_DETACH);
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"out.txt", "source.txt"}));
}

// An overlay whose layers are on two file systems, as live systems mount their root: the
// read-only layer is the scratch directory's file system, the upper one a tmpfs. Its files
// report another device than its directories, though none of them is a mount point.
class OverlayFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount";
    for (const char* name : {"lower", "upper", "merged"}) ::mkdir((dir_ / name).c_str(), 0755);
    if (::mount("tmpfs", (dir_ / "upper").c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    upper_mounted_ = true;
    ::mkdir((dir_ / "upper/data").c_str(), 0755);
    ::mkdir((dir_ / "upper/work").c_str(), 0755);
    const std::string layers = "lowerdir=" + dir_ / "lower" + ",upperdir=" + dir_ / "upper/data" +
                               ",workdir=" + dir_ / "upper/work";
    WriteFileBytes(dir_ / "lower/doc", kOld);
    if (::mount("overlay", merged_.c_str(), "overlay", 0, layers.c_str()) != 0) {
      GTEST_SKIP() << "cannot mount an overlay here: " << std::strerror(errno);
    }
    merged_mounted_ = true;
  }

  void TearDown() override {
    if (merged_mounted_) ::umount2(merged_.c_str(), MNT_DETACH);
    if (upper_mounted_) ::umount2((dir_ / "upper").c_str(), MNT_DETACH);
  }

  TScratchDir dir_;
  const std::string merged_ = dir_ / "merged";
  bool upper_mounted_ = false;
  bool merged_mounted_ = false;
};

// Replaced by a rename, whether the file is still the read-only layer's or already the upper
// one's, never rewritten in place as if it were mounted over another.
TEST_P(OverlayFileTest, FileIsReplacedNotRewritten) {
  const std::string path = merged_ + "/doc";
  if (GetParam()) WriteFileBytes(path, kOld);  // copied up to the upper layer
  TOutputFile output(path);
  EXPECT_EQ(output.Method(), TOutputFile::TMethod::kReplacement);
  EXPECT_EQ(output.RewriteReason(), TOutputFile::TRewriteReason::kNone);
  output.CommitWhole({"new", "\n"});
  EXPECT_EQ(ReadFileBytes(path), "new\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "lower/doc"), kOld);
  EXPECT_EQ(ListDirectory(merged_), Names{"doc"});
}

INSTANTIATE_TEST_SUITE_P(Layers, OverlayFileTest, ::testing::Bool(),
                         [](const auto& upper) { return upper.param ? "CopiedUp" : "LowerLayer"; });

// The old content is gone from the first byte of an in-place rewrite on: a signal that would
// end the program then waits until the new content is whole.
TEST_F(OutputFileTest, SignalDuringAnInPlaceRewriteWaitsForTheWholeFile) {
  const std::string fresh = "the new content, written in two halves\n";
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPWR, SIGRTMIN}) {
    WriteFileBytes(path_, kOld);
    const auto outcome = RunInChild([&] {
      ::signal(signal_number, SIG_DFL);
      const TFileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
      RewriteInPlace(fd.Get(), StateOf(fd.Get()), ProbeFileSystem(fd.Get()), nullptr,
                     ReplayedContent(fresh.size(), [&](const TBlockSink& write) {
                       write(std::string_view(fresh).substr(0, 10));
                       ::raise(signal_number);
                       write(std::string_view(fresh).substr(10));
                     }));
      return std::string("still running after the rewrite");
    });
    EXPECT_EQ(outcome.report, "child killed by signal " + std::to_string(signal_number));
    EXPECT_EQ(ReadFileBytes(path_), fresh);
  }
}

// Reserving the room grows the file with zeros: a signal then waits too, until the file is
// whole again.
TEST_F(OutputFileTest, SignalWhileTheRoomIsReservedWaitsForTheWholeFile) {
  const std::string longer = kOld + "and a longer new one\n";
  const auto outcome = RunInChild([&] {
    ::signal(SIGTERM, SIG_DFL);
    const TFileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
    TInjectedFaults faults;
    faults.RaiseAfterFallocate(SIGTERM);
    RewriteInPlace(fd.Get(), StateOf(fd.Get()), ProbeFileSystem(fd.Get()), nullptr,
                   ReplayedContent(longer.size(), [&](const TBlockSink& write) { write(longer); }));
    return std::string("still running after the rewrite");
  });
  EXPECT_EQ(outcome.report, "child killed by signal " + std::to_string(SIGTERM));
  EXPECT_EQ(ReadFileBytes(path_), longer);
}

// Two runs rewriting one file in place take turns instead of mixing their bytes.
TEST_F(OutputFileTest, InPlaceRewritesOfOneFileTakeTurns) {
  const std::string slow = std::string(4000, 's');
  const std::string quick = std::string(3000, 'q');
  const auto rewrite = [&](const std::string& content, std::chrono::milliseconds pause) {
    return std::async(std::launch::async, [&, content, pause] {
      return RunInChild([&] {
        const TFileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
        // Waits for the other run, then takes the file as that one left it.
        ::flock(fd.Get(), LOCK_EX);
        RewriteInPlace(fd.Get(), StateOf(fd.Get()), ProbeFileSystem(fd.Get()), nullptr,
                       ReplayedContent(content.size(), [&](const TBlockSink& write) {
                         write(std::string_view(content).substr(0, 1000));
                         std::this_thread::sleep_for(pause);
                         write(std::string_view(content).substr(1000));
                       }));
        return std::string("rewritten");
      });
    });
  };
  auto first = rewrite(slow, std::chrono::milliseconds(400));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto second = rewrite(quick, std::chrono::milliseconds(0));
  EXPECT_EQ(first.get().report, "rewritten");
  EXPECT_EQ(second.get().report, "rewritten");
  const std::string now = ReadFileBytes(path_);
  EXPECT_TRUE(now == slow || now == quick) << "mixed: " << now.size() << " bytes";
}

// A working directory too deep for realpath, or no descriptor left for the directory: the file
// is still replaced under its own name, or not at all, but never written through its other
// names.
TEST_F(OutputFileTest, DeepWorkingDirectoryStillReplacesUnderTheNameOnly) {
  const auto outcome = RunInChild([&] {
    if (::chdir(dir_.Path().c_str()) != 0) return std::string("cannot chdir");
    const std::string step(200, 'd');
    for (std::size_t depth = 0; depth < 25; ++depth) {
      if (::mkdir(step.c_str(), 0755) != 0 || ::chdir(step.c_str()) != 0) {
        return std::string("cannot go deeper");
      }
    }
    WriteFileBytes("doc", kOld);
    if (::link("doc", (dir_ / "backup.txt").c_str()) != 0) return std::string("cannot link");
    WriteWhole("doc", "new");
    return ReadFileBytes("doc");
  });
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(outcome.report, "new\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "backup.txt"), kOld);
}

TEST_F(OutputFileTest, NoDescriptorLeftForTheDirectoryFailsAndChangesNothing) {
  ASSERT_EQ(::link(path_.c_str(), (dir_ / "backup.txt").c_str()), 0);
  TInjectedFaults faults;
  faults.FailDirectoryPlaces(EMFILE);
  try {
    WriteWhole(path_, "new");
    ADD_FAILURE() << "the write must fail";
  } catch (const TFileError& error) {
    EXPECT_EQ(error.SystemError(), EMFILE);
  }
  EXPECT_EQ(ReadFileBytes(path_), kOld);
  EXPECT_EQ(ReadFileBytes(dir_ / "backup.txt"), kOld);
}

// A directory that keeps its names (chattr +a) refuses the rename; the file is rewritten in
// place without a try that would leave a temporary name in it for good.
TEST_F(OutputFileTest, AppendOnlyDirectoryIsWrittenInPlaceWithoutATrace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mark a directory append-only";
  const std::string directory = dir_ / "kept";
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  WriteFileBytes(directory + "/out.txt", kOld);
  const TFileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  if (::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file flags here";
  const int kept = flags | FS_APPEND_FL;
  if (::ioctl(fd.Get(), FS_IOC_SETFLAGS, &kept) != 0) GTEST_SKIP() << "cannot mark it here";

  WriteWhole(directory + "/out.txt", "new");
  const std::string content = ReadFileBytes(directory + "/out.txt");
  const Names names = ListDirectory(directory);
  ::ioctl(fd.Get(), FS_IOC_SETFLAGS, &flags);

  EXPECT_EQ(content, "new\n");
  EXPECT_EQ(names, Names{"out.txt"});
}

}  // namespace
}  // namespace splitta::files
