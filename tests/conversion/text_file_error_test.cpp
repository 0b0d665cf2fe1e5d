// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/text_file.h"
#include "tests/support/byte_diff.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace splitta::conversion {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::RunInChild;
using splitta::testing::SameBytes;
using splitta::testing::TChildSetup;
using splitta::testing::TRunningProgram;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;

// "code text" of the TextFileError that `step` throws, or "no error".
std::string FailureOf(const std::function<void()>& step) {
  // Only a TextFileError is turned into text. An exception of another type leaves this function,
  // so it cannot pass for an expected failure.
  try {
    step();
  } catch (const TextFileError& error) {
    return std::to_string(error.Code()) + " " + error.Text();
  }
  // Success gives a text too, so a case that wanted a failure shows up in the ordinary string
  // comparison.
  return "no error";
}

// What a case builds in its scratch directory and keeps alive while it runs.
struct Scene {
  // Held by reference: the directory belongs to the fixture and has to outlive the scene.
  TScratchDir& dir;
  // Set by RunningProgram only. The file stays busy for as long as this program executes it.
  std::unique_ptr<TRunningProgram> program;
  // -1 means that no socket was made, and the destructor then closes nothing.
  int socket_fd = -1;
  ~Scene() {
    if (socket_fd >= 0) ::close(socket_fd);
  }
};

using PathMaker = std::function<std::string(Scene&)>;

enum class Step { kRead, kWrite };

// One row of the table. make_path prepares the situation in the test process with its full rights;
// as_nobody and open_files_limit take effect later, in the child that reads or writes. The
// defaults change nothing, so a row may end after want.
struct ErrorCase {
  const char* name;
  Step step;
  PathMaker make_path;
  std::string want;
  bool as_nobody = false;
  // RLIM_INFINITY stands for "leave the limit alone"; 0 is a real limit, under which no new
  // descriptor can be opened.
  rlim_t open_files_limit = RLIM_INFINITY;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ErrorCase& test_case, std::ostream* out) { *out << test_case.name; }

// The name may contain a directory, as in "open/out.txt", but that directory must have been made
// before.
std::string Existing(Scene& scene, const std::string& name, std::string_view content) {
  const std::string path = scene.dir / name;
  WriteFileBytes(path, content);
  return path;
}

std::string Directory(Scene& scene, const std::string& name, mode_t mode) {
  const std::string path = scene.dir / name;
  EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
  // mkdir takes the umask off its mode, so under umask 077 the 0755 above would give 0700. chmod
  // ignores the umask and sets exactly the bits the case depends on.
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  return path;
}

std::string Missing(Scene& scene) { return scene.dir / "missing.txt"; }
// The directory is missing as well as the file, so a write cannot succeed by creating the file.
std::string MissingDirectory(Scene& scene) { return scene.dir / "no-dir/file.txt"; }
std::string ADirectory(Scene& scene) { return Directory(scene, "directory", 0755); }
// A regular file stands where the path needs a directory, so the lookup fails with ENOTDIR, which
// is 20.
std::string FileAsDirectory(Scene& scene) { return Existing(scene, "plain", "x") + "/inside"; }
// A name may have 255 bytes on the usual Linux file systems; 256 is the shortest that is refused,
// however short the whole path is.
std::string NameTooLong(Scene& scene) { return scene.dir / std::string(256, 'n'); }
// Mode 0600 shuts out nobody but not the owner. The case without descriptors can therefore use the
// same file: there the limit is what refuses the open, not the mode.
std::string Unreadable(Scene& scene) {
  const std::string path = Existing(scene, "secret.txt", "secret");
  EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
  return path;
}

// Each link names the other, so following them never reaches a file and the kernel gives up with
// ELOOP, which is 40. The targets are relative and count from the directory that holds the links.
std::string SymlinkLoop(Scene& scene) {
  EXPECT_EQ(::symlink("loop-b", (scene.dir / "loop-a").c_str()), 0);
  EXPECT_EQ(::symlink("loop-a", (scene.dir / "loop-b").c_str()), 0);
  return scene.dir / "loop-a";
}

// Binding creates a socket file in the directory. Opening such a file by its path fails with
// ENXIO, number 6, for reading and for writing.
std::string BoundSocket(Scene& scene) {
  const std::string path = scene.dir / "socket";
  // Stored in the scene at once, so its destructor closes the socket even if the bind below fails.
  scene.socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy stops one byte before the end of sun_path, so the path
  // in it ends with a zero byte.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(scene.socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address),
            0);
  return path;
}

// Runs a copy of sleep, so that the busy file lies in the scratch directory. Linux refuses to open
// a program file for writing while it is being executed, with ETXTBSY, which is 26.
std::string RunningProgram(Scene& scene) {
  const std::string path = scene.dir / "sleeper";
  WriteFileBytes(path, ReadFileBytes("/bin/sleep"));
  EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
  // The scene keeps the program, because the case needs it still running when the child tries to
  // write; 60 seconds leave ample time for that.
  scene.program = std::make_unique<TRunningProgram>(std::vector<std::string>{path, "60"});
  return path;
}

// With mode 0700 nobody lacks the search right on the directory, so the lookup is refused with
// EACCES before the mode of the file inside counts.
std::string ThroughUnsearchableDirectory(Scene& scene) {
  WriteFileBytes(Directory(scene, "closed", 0755) + "/in.txt", "x");
  EXPECT_EQ(::chmod((scene.dir / "closed").c_str(), 0700), 0);
  return scene.dir / "closed/in.txt";
}

std::string ReadOnlyFile(Scene& scene) {
  // The directory is open to everyone, so only the file's own bits refuse.
  Directory(scene, "open", 0777);
  return Existing(scene, "open/out.txt", "root's");
}

// The file is not created here. Others may search a 0755 directory but not add names to it, so
// what fails for nobody is making the new file.
std::string InReadOnlyDirectory(Scene& scene) {
  return Directory(scene, "locked", 0755) + "/new.txt";
}

// These strings stand above the table on purpose: objects of one source file are initialised in
// order, and kErrorCases copies them while it is built.
const std::string kNotFound = "2 File not found";
const std::string kAccessDenied = "5 Access denied";

// Some system errors get a code of their own: EMFILE is 24 on Linux but is expected as 4, and
// EACCES is 13 but expected as 5. Those without a text keep their number, which the text repeats
// with three digits, so ENOTDIR gives "20 Unknown Run-Time error : 020".
const ErrorCase kErrorCases[] = {
    {"ReadMissingFile", Step::kRead, Missing, kNotFound},
    {"ReadMissingDirectory", Step::kRead, MissingDirectory, kNotFound},
    {"ReadDirectory", Step::kRead, ADirectory, kAccessDenied},
    {"ReadFileAsDirectory", Step::kRead, FileAsDirectory, "20 Unknown Run-Time error : 020"},
    {"ReadSymlinkLoop", Step::kRead, SymlinkLoop, "40 Unknown Run-Time error : 040"},
    {"ReadNameTooLong", Step::kRead, NameTooLong, "3 Invalid filename"},
    {"ReadNoDescriptorLeft", Step::kRead, Unreadable, "4 Too many open files", false, 0},
    {"ReadSocket", Step::kRead, BoundSocket, "6 Invalid file handle"},
    {"ReadUnreadable", Step::kRead, Unreadable, kAccessDenied, true},
    {"ReadUnsearchableDirectory", Step::kRead, ThroughUnsearchableDirectory, kAccessDenied, true},
    {"WriteMissingDirectory", Step::kWrite, MissingDirectory, kNotFound},
    {"WriteDirectory", Step::kWrite, ADirectory, kAccessDenied},
    {"WriteFileAsDirectory", Step::kWrite, FileAsDirectory, "20 Unknown Run-Time error : 020"},
    {"WriteSymlinkLoop", Step::kWrite, SymlinkLoop, "40 Unknown Run-Time error : 040"},
    {"WriteNameTooLong", Step::kWrite, NameTooLong, "3 Invalid filename"},
    {"WriteNoDescriptorLeft", Step::kWrite, Missing, "4 Too many open files", false, 0},
    {"WriteSocket", Step::kWrite, BoundSocket, "6 Invalid file handle"},
    {"WriteDevFull", Step::kWrite, [](Scene&) { return std::string("/dev/full"); },
     "101 Disk Full"},
    {"WriteRunningProgram", Step::kWrite, RunningProgram, "26 Unknown Run-Time error : 026"},
    {"WriteReadOnlyFile", Step::kWrite, ReadOnlyFile, kAccessDenied, true},
    {"WriteInReadOnlyDirectory", Step::kWrite, InReadOnlyDirectory, kAccessDenied, true},
};

class TextFileErrorTest : public ::testing::TestWithParam<ErrorCase> {
 protected:
  TScratchDir dir_;
};

// Each case runs in a child, so that lowered limits and a dropped user id stay there. A
// failed write must leave the directory as it was: no temporary file, no changed file.
TEST_P(TextFileErrorTest, FailsWithCodeAndText) {
  const ErrorCase& error_case = GetParam();
  // Checked before anything is built. Only root can change to another user, so an ordinary run
  // skips these cases instead of failing them.
  if (error_case.as_nobody && ::geteuid() != 0) GTEST_SKIP() << "needs root to drop to nobody";
  // Must stay in scope until the child has finished, since its destructor closes the socket and
  // lets go of the running program.
  Scene scene{dir_, nullptr};
  const std::string path = error_case.make_path(scene);
  // Listed after make_path, so the files, links and directories of the scene count as part of the
  // state to be kept.
  const std::vector<std::string> names_before = ListDirectory(dir_.Path());

  TChildSetup setup;
  setup.drop_to_nobody = error_case.as_nobody;
  if (error_case.open_files_limit != RLIM_INFINITY) {
    // The limit concerns new descriptors: with 0 the next open fails with EMFILE, while those
    // already open go on working.
    setup.limits.emplace_back(RLIMIT_NOFILE, error_case.open_files_limit);
    // The sanitizer run-time checks a vtable pointer it has not met before through a pipe;
    // with no descriptor left that check would fail, so let it meet the error type first.
    setup.before = [] { TextFileError(4).Code(); };
  }
  const auto outcome = RunInChild(
      [&] {
        // The text returned here reaches the parent as outcome.report, where it is compared with
        // the wanted one.
        return FailureOf([&] {
          if (error_case.step == Step::kRead) {
            ReadJoinedText(path);
          } else {
            WriteResultText(path, "result.\ntext");
          }
        });
      },
      setup);

  // Without a normal return there is no failure text to compare, so the report is shown as the
  // message and the test stops here.
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(outcome.report, error_case.want);
  EXPECT_EQ(ListDirectory(dir_.Path()), names_before);
}

INSTANTIATE_TEST_SUITE_P(Situations, TextFileErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A write cut off by the file size limit is "Disk Full"; the old output, which may be the
// input itself, keeps every byte, and no temporary file is left.
class CutOffWriteTest : public ::testing::TestWithParam<bool> {
 protected:
  TScratchDir dir_;
};

TEST_P(CutOffWriteTest, LeavesOldOutputIntact) {
  const bool same_path = GetParam();
  const std::string input = dir_ / "in.txt";
  const std::string output = same_path ? input : dir_ / "out.txt";
  const std::string old_output = "old output.\r\nIt must survive.\r\n";
  // With one path for both, the input must hold old_output itself, because that same file is
  // compared with old_output at the end. A separate output gets it from the next line.
  WriteFileBytes(input, same_path ? old_output : "input.\r\ntext");
  if (!same_path) WriteFileBytes(output, old_output);
  const std::vector<std::string> names_before = ListDirectory(dir_.Path());

  TChildSetup setup;
  // 1000 bytes lie between the old output, 31 bytes, and the new result, at least 5000, so the
  // limit can only strike while the result is being written.
  setup.limits.emplace_back(RLIMIT_FSIZE, 1000);
  // Writing past the limit raises SIGXFSZ, which ends a process by default. With the signal
  // ignored, the write fails with EFBIG instead, and that failure can be worded.
  setup.ignore_file_size_signal = true;
  const auto outcome = RunInChild(
      [&] {
        return FailureOf([&] {
          // Doubled below until it has 5000 bytes or more: "input.text" grows from 10 to 5120, the
          // joined old output from 27 to 6912. The input must not be empty, or the loop would
          // never end.
          std::string result = ReadJoinedText(input);
          while (result.size() < 5000) result += result;
          WriteResultText(output, result);
        });
      },
      setup);

  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(outcome.report, "101 Disk Full");
  EXPECT_TRUE(SameBytes(old_output, ReadFileBytes(output)));
  EXPECT_EQ(ListDirectory(dir_.Path()), names_before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, CutOffWriteTest, ::testing::Bool(), [](const auto& param_info) {
  return std::string(param_info.param ? "SameAsInput" : "SeparateFile");
});

// An immutable or append-only output refuses the open for writing with EPERM, code 1. Setting
// the flags needs root and a file system that has them; the test is skipped otherwise.
class ProtectedOutputTest : public ::testing::TestWithParam<int> {
 protected:
  // Sets `flags` on the file and takes them off again when the test ends.
  struct TFlagGuard {
    // Owned by the guard: the flags are cleared through this descriptor first, and then it is
    // closed.
    int fd;
    // An immutable file cannot be deleted, so the flags must be gone before the scratch directory
    // is. The order holds because the guard is a local of the test, destroyed before the fixture
    // and its dir_.
    ~TFlagGuard() {
      int none = 0;
      ::ioctl(fd, FS_IOC_SETFLAGS, &none);
      ::close(fd);
    }
  };
  TScratchDir dir_;
};

TEST_P(ProtectedOutputTest, FailsWithOutOfMemoryCode) {
  const std::string path = dir_ / "protected.txt";
  WriteFileBytes(path, "kept");
  // Reading rights are enough for the flag calls. The guard exists before the flags are set, so
  // each later way out of the test, the skip included, passes through its cleanup.
  const TFlagGuard guard{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  ASSERT_GE(guard.fd, 0);
  int flags = GetParam();
  if (::ioctl(guard.fd, FS_IOC_SETFLAGS, &flags) != 0) {
    GTEST_SKIP() << "cannot set file flags here: " << std::strerror(errno);
  }

  // EPERM has the number 1, and the text that belongs to code 1 is "Out of memory", so here the
  // words do not describe the cause.
  EXPECT_EQ(FailureOf([&] { WriteResultText(path, "new"); }), "1 Out of memory");
  EXPECT_EQ(ReadFileBytes(path), "kept");
  EXPECT_EQ(ListDirectory(dir_.Path()), std::vector<std::string>{"protected.txt"});
}

INSTANTIATE_TEST_SUITE_P(Flags, ProtectedOutputTest,
                         ::testing::Values(FS_IMMUTABLE_FL, FS_APPEND_FL),
                         [](const auto& param_info) {
                           return std::string(param_info.param == FS_IMMUTABLE_FL ? "Immutable"
                                                                                  : "AppendOnly");
                         });

}  // namespace
}  // namespace splitta::conversion
