// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "conversion/text_file.h"
#include "tests/support/byte_diff.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace splitta::conversion {
namespace {

using splitta::testing::kNobodyId;
using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::RunInChild;
using splitta::testing::SameBytes;
using splitta::testing::TChildSetup;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;

// Writes through WriteResultText and checks what is left behind: the bytes with one LF added, mode
// and owner, links, and the names in the directory, where a forgotten temporary file would show.
// The status helpers use lstat, so a link is seen as itself and not as its target. Tests that
// change the umask, the user, the working directory or standard output do so in a child, and the
// parent examines the result afterwards.
struct stat StatOf(const std::string& path) {
  struct stat status {};
  // A fatal assertion cannot be used in a function that returns a value, so after a failure the
  // zeroed status is returned and the test goes on.
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type, so results
// compare directly with values such as 0644.
mode_t PermissionsOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

class WriteResultTextTest : public ::testing::Test {
 protected:
  // Each test writes as a convert command does, after reading its own input: the engine checks
  // the output against the file read last, and the input of an earlier test, deleted since, may
  // have had the inode number of this test's output before its deletion reached the watch.
  WriteResultTextTest() {
    WriteFileBytes(input_dir_ / "input.txt", "");
    ReadJoinedText(input_dir_ / "input.txt");
  }

  // Kept apart from dir_, so that input.txt does not turn up when a test lists the names in dir_.
  TScratchDir input_dir_;
  TScratchDir dir_;
};

struct ContentCase {
  const char* name;
  std::string result;
  std::string want;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ContentCase& test_case, std::ostream* out) { *out << test_case.name; }

// One LF is added whatever the result contains: an empty result gives 1 byte, and a result with CR
// breaks still ends in LF. EveryByteAsGiven states its lengths, 7 in and 8 out, because its
// literal begins with a zero byte.
const ContentCase kContentCases[] = {
    {"EmptyResultIsOneLf", "", "\n"},
    {"EndsWithLfAfterCrLfBreaks", "a.\r\nb", "a.\r\nb\n"},
    {"EndsWithLfAfterCrBreaks", "a.\rb", "a.\rb\n"},
    {"EveryByteAsGiven", std::string("\0\x1a\xef\xbb\xbf\xff.", 7),
     std::string("\0\x1a\xef\xbb\xbf\xff.\n", 8)},
    {"BiggerThanOneBlock", std::string(300'000, 'q'), std::string(300'000, 'q') + "\n"},
};

class WriteContentTest : public ::testing::TestWithParam<ContentCase> {
 protected:
  TScratchDir dir_;
};

TEST_P(WriteContentTest, NewFileHoldsResultAndOneLf) {
  WriteResultText(dir_ / "out.txt", GetParam().result);
  EXPECT_TRUE(SameBytes(GetParam().want, ReadFileBytes(dir_ / "out.txt")));
  EXPECT_EQ(ListDirectory(dir_.Path()), std::vector<std::string>{"out.txt"});
}

TEST_P(WriteContentTest, LongerOldFileIsFullyReplaced) {
  // Longer than the longest new content, 300,001 bytes, so an old file that was not cut would
  // leave its 'O' bytes at the end.
  WriteFileBytes(dir_ / "out.txt", std::string(400'000, 'O'));
  WriteResultText(dir_ / "out.txt", GetParam().result);
  EXPECT_TRUE(SameBytes(GetParam().want, ReadFileBytes(dir_ / "out.txt")));
  EXPECT_EQ(ListDirectory(dir_.Path()), std::vector<std::string>{"out.txt"});
}

TEST_P(WriteContentTest, EmptyPathWritesStandardOutput) {
  // An empty working directory for the child: if the blank path were taken for a file name, the
  // file would appear here and the last check would find it. The captured output lies outside for
  // the same reason.
  ASSERT_EQ(::mkdir((dir_ / "cwd").c_str(), 0755), 0);
  const std::string captured = dir_ / "stdout.bin";
  const auto outcome = RunInChild([&] {
    const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::chdir((dir_ / "cwd").c_str()) != 0) {
      return std::string("setup");
    }
    // Blanks, tab and line break are all trimmed, and the empty path that remains means standard
    // output.
    WriteResultText(" \t\r\n", GetParam().result);
    // Asked inside the child, since only its descriptor was used; the parent's standard output
    // says nothing about it.
    return std::string(::fcntl(STDOUT_FILENO, F_GETFD) < 0 ? "closed" : "open");
  });
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(outcome.report, "open") << "standard output must stay open";
  EXPECT_TRUE(SameBytes(GetParam().want, ReadFileBytes(captured)));
  EXPECT_TRUE(ListDirectory(dir_ / "cwd").empty()) << "no file may be created";
}

INSTANTIATE_TEST_SUITE_P(Contents, WriteContentTest, ::testing::ValuesIn(kContentCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct UmaskCase {
  const char* name;
  mode_t umask;
  mode_t want;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const UmaskCase& test_case, std::ostream* out) { *out << test_case.name; }

// The wanted mode is 0666 with the umask bits removed, all in octal: umask 022 leaves 0644, 077
// leaves 0600 and 002 leaves 0664.
constexpr UmaskCase kUmaskCases[] = {
    {"Umask022", 022, 0644},
    {"Umask077", 077, 0600},
    {"Umask002", 002, 0664},
    {"Umask000", 000, 0666},
};

class NewFileModeTest : public ::testing::TestWithParam<UmaskCase> {
 protected:
  TScratchDir dir_;
};

TEST_P(NewFileModeTest, IsReadWriteForAllLessTheUmask) {
  // The umask belongs to the whole process, so it is changed in a child, where it cannot affect
  // files made by later tests.
  const auto outcome = RunInChild([&] {
    ::umask(GetParam().umask);
    WriteResultText(dir_ / "new.txt", "x");
    return std::string("written");
  });
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(PermissionsOf(dir_ / "new.txt"), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Umasks, NewFileModeTest, ::testing::ValuesIn(kUmaskCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(WriteResultTextTest, ExistingFileKeepsModeOwnerAndGroup) {
  const std::string path = dir_ / "out.txt";
  WriteFileBytes(path, "old");
  // An unusual mode, with less for the group than for others. A new file under the common umask
  // 022 would get 0644, so 0604 afterwards shows that the old mode was carried over.
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  const bool root = ::geteuid() == 0;
  // Only root can give a file to another user. Otherwise the file keeps the ids it was made with,
  // and the test still checks that these do not change.
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), kNobodyId, kNobodyId), 0);
  }
  // Taken after chmod and chown, so it describes the file exactly as the writer finds it.
  const struct stat before = StatOf(path);

  WriteResultText(path, "new");

  const struct stat after = StatOf(path);
  EXPECT_EQ(ReadFileBytes(path), "new\n");
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST_F(WriteResultTextTest, SamePathForInputAndOutput) {
  const std::string path = dir_ / "both.txt";
  WriteFileBytes(path, "first line.\r\nsecond line.\r\nthird, and much longer, line.\r\n");
  const std::string text = ReadJoinedText(path);
  // The joined text begins "first line.second line.", and its first 11 bytes are "first line.".
  // With the LF the file shrinks to 12 bytes, so any rest of the old content would show.
  WriteResultText(path, text.substr(0, 11));
  EXPECT_TRUE(SameBytes("first line.\n", ReadFileBytes(path)));
  EXPECT_EQ(ListDirectory(dir_.Path()), std::vector<std::string>{"both.txt"});
}

TEST_F(WriteResultTextTest, TrimmedPathWithInnerBlank) {
  WriteResultText("\t " + (dir_ / "out file.txt") + "  ", "a");
  EXPECT_EQ(ReadFileBytes(dir_ / "out file.txt"), "a\n");
  EXPECT_EQ(ListDirectory(dir_.Path()), std::vector<std::string>{"out file.txt"});
}

TEST_F(WriteResultTextTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
  ASSERT_EQ(::mkdir((dir_ / "real").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir_ / "links").c_str(), 0755), 0);
  WriteFileBytes(dir_ / "real/target.txt", "old content that is longer");
  // A mode that a new file under umask 022 would not get, so the check below tells whether the
  // target's own mode was kept.
  ASSERT_EQ(::chmod((dir_ / "real/target.txt").c_str(), 0640), 0);
  // A relative link through a second link: both must be followed to the file.
  ASSERT_EQ(::symlink("../real/target.txt", (dir_ / "links/one").c_str()), 0);
  // The chain goes from two to one to ../real/target.txt. Each relative target counts from the
  // directory that holds the link, not from the working directory.
  ASSERT_EQ(::symlink("one", (dir_ / "links/two").c_str()), 0);

  WriteResultText(dir_ / "links/two", "new");

  // A new file moved onto the link's own name would have replaced the link with a regular file;
  // StatOf does not follow links, so it would notice.
  EXPECT_TRUE(S_ISLNK(StatOf(dir_ / "links/two").st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(dir_ / "links/one").st_mode));
  EXPECT_EQ(ReadFileBytes(dir_ / "real/target.txt"), "new\n");
  EXPECT_EQ(PermissionsOf(dir_ / "real/target.txt"), 0640u);
  // Neither directory may gain a name: a temporary file could have been left beside the target or
  // beside the links.
  EXPECT_EQ(ListDirectory(dir_ / "real"), std::vector<std::string>{"target.txt"});
  EXPECT_EQ(ListDirectory(dir_ / "links"), (std::vector<std::string>{"one", "two"}));
}

TEST_F(WriteResultTextTest, DanglingSymbolicLinkCreatesItsTarget) {
  // The target does not exist yet, and its relative name counts from dir_, where the file is
  // expected afterwards.
  ASSERT_EQ(::symlink("made.txt", (dir_ / "link").c_str()), 0);
  WriteResultText(dir_ / "link", "made");
  EXPECT_TRUE(S_ISLNK(StatOf(dir_ / "link").st_mode));
  EXPECT_EQ(ReadFileBytes(dir_ / "made.txt"), "made\n");
}

TEST_F(WriteResultTextTest, FifoIsWrittenInto) {
  const std::string path = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // The reader has to be there first, because opening a FIFO for writing normally waits for one.
  // O_NONBLOCK lets this open return at once although there is no writer yet.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  WriteResultText(path, "piped");

  char buffer[16] = {};
  // The 6 bytes fit into the pipe's buffer and wait there while the reader is open, so one thread
  // can write first and read afterwards.
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  // read returns -1 on failure, which as an unsigned length would be huge; it counts as 0 here,
  // and the comparison then fails in the ordinary way.
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "piped\n");
  EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
}

// A file that everyone may write, in a directory that only root may write: no temporary file
// can be made beside it, so it is written in place as a plain open would.
TEST_F(WriteResultTextTest, WritableFileInLockedDirectoryIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  ASSERT_EQ(::mkdir((dir_ / "locked").c_str(), 0755), 0);
  const std::string path = dir_ / "locked/out.txt";
  WriteFileBytes(path, "old content");
  // Set by chmod because the umask may have taken the write right for others from the new file,
  // and nobody needs exactly that right.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

  TChildSetup as_nobody;
  as_nobody.drop_to_nobody = true;
  const auto outcome = RunInChild(
      [&] {
        WriteResultText(path, "new");
        return std::string("written");
      },
      as_nobody);

  ASSERT_TRUE(outcome.returned) << outcome.report;
  // The old 11 bytes must be gone even though the file itself was not replaced; "new\n" is
  // shorter, so a missing cut would show.
  EXPECT_EQ(ReadFileBytes(path), "new\n");
  EXPECT_EQ(ListDirectory(dir_ / "locked"), std::vector<std::string>{"out.txt"});
}

// Builds a path of exactly `length` bytes under `base` from nested directories of 100-byte
// names, ending in a file name of fewer than 256 bytes.
std::string NestedPath(const std::string& base, std::size_t length) {
  std::string path = base;
  // The subtraction gives the room left after one more slash. Above 200, a directory takes 101
  // bytes of it, so after any directory between 100 and 200 remain for the file name. With a base
  // of 20 bytes and length 1000, the room falls from 979 to 171 after 8 directories. The length
  // must be greater than base.size() + 1: the arithmetic is unsigned, and a smaller length would
  // wrap round.
  while (length - path.size() - 1 > 200) {
    path += "/" + std::string(100, 'd');
    EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
  }
  path += "/" + std::string(length - path.size() - 1, 'f');
  return path;
}

class LongPathTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  TScratchDir dir_;
};

TEST_P(LongPathTest, IsUsedWhole) {
  const std::string path = NestedPath(dir_.Path(), GetParam());
  // Makes sure of the helper first; with a shorter path the test would prove less than its name
  // says.
  ASSERT_EQ(path.size(), GetParam());
  // Were the path cut at 255 bytes, it would name another file or none.
  WriteResultText(" " + path + " ", "long.\r\npath");
  EXPECT_EQ(ReadFileBytes(path), "long.\r\npath\n");
  // The reader gets the same long path with a tab behind it, so trimming and full length are
  // checked for both directions.
  EXPECT_EQ(ReadJoinedText(path + "\t"), "long.path");
}

// 255 and 256 lie on the two sides of a possible cut at 255 bytes, and 4000 stays below the Linux
// limit of 4096, which includes the closing zero byte.
INSTANTIATE_TEST_SUITE_P(Lengths, LongPathTest, ::testing::Values(255u, 256u, 1000u, 4000u),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param) + "Bytes";
                         });

}  // namespace
}  // namespace splitta::conversion
