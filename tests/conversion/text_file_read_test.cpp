// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "conversion/text_file.h"
#include "tests/support/byte_diff.h"
#include "tests/support/child_process.h"
#include "tests/support/kernel_test.h"
#include "tests/support/scratch_dir.h"

namespace splitta::conversion {
namespace {

using splitta::testing::ReadFileBytes;
using splitta::testing::RunInChild;
using splitta::testing::SameBytes;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;

// Reads contents through ReadJoinedText from files, a pipe and standard input, and compares them
// with what the plain byte loop below leaves. Contents run with each kernel; paths are tested for
// what is trimmed and what stays. Tests that replace standard input or the current directory do so
// in a child, which returns the text it read as its report, so the test process keeps its own. A
// preparation that fails there returns a word such as "setup", which the comparison then rejects.
std::string WithoutLineBreaks(std::string_view text) {
  std::string joined;
  for (const char byte : text) {
    if (byte != '\r' && byte != '\n') joined += byte;
  }
  return joined;
}

// Text of `size` bytes with lines of random length and all three kinds of line break.
std::string RandomLines(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static constexpr const char* kBreaks[] = {"\r\n", "\n", "\r"};
  std::string text;
  // Each round adds a break, even when the line itself is empty, so the text grows and the loop
  // ends.
  while (text.size() < size) {
    text.append(random() % 120, static_cast<char>('a' + random() % 26));
    text += kBreaks[random() % 3];
  }
  // The last round may overshoot. The cut can split a CR LF pair, in which case the text ends with
  // a lone CR.
  text.resize(size);
  return text;
}

struct TrimCase {
  const char* name;
  std::string text;
  std::string want;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const TrimCase& test_case, std::ostream* out) { *out << test_case.name; }

// Bytes 0 to 32 go at both ends but stay inside: the 7 bytes of EveryControlByte leave "a b".
// Bytes above 127 must be compared as unsigned; as a signed char, \xa0 would be -96 and be trimmed
// as if it were below 32.
const TrimCase kTrimCases[] = {
    {"Empty", "", ""},
    {"OnlyPadding", std::string("\0\x01\x1f \t\r\n", 7), ""},
    {"BlanksAndTab", "  \t/tmp/in.txt ", "/tmp/in.txt"},
    {"EveryControlByte",
     std::string("\0\x1f"
                 "a b\x01\x20",
                 7),
     "a b"},
    {"BlankInsideStays", " my file.txt", "my file.txt"},
    {"Byte127Stays",
     "\x7f"
     "a\x7f",
     "\x7f"
     "a\x7f"},
    {"HighBytesStay", "\xa0\xc2\xa0name\xa0", "\xa0\xc2\xa0name\xa0"},
};

class TrimPathTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimPathTest, RemovesBytesUpTo32AtBothEnds) {
  EXPECT_TRUE(SameBytes(GetParam().want, TrimPath(GetParam().text)));
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimPathTest, ::testing::ValuesIn(kTrimCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct ContentCase {
  const char* name;
  std::string content;
  std::size_t random_size = 0;  // if set, the content is RandomLines of this size instead
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ContentCase& test_case, std::ostream* out) { *out << test_case.name; }

// Contents read from a real file; the result must be the content without CR and LF.
const ContentCase kContentCases[] = {
    {"Empty", ""},
    {"OnlyLineBreaks", "\r\n\r\n\n\r"},
    {"CrLfLines", "ab\r\ncd\r\n"},
    {"LfLines", "ab\ncd\n"},
    {"CrLines", "ab\rcd\r"},
    {"NoLineBreak", "one line. $no end"},
    {"CtrlZAndZeroBytes", std::string("a\x1a"
                                      "b\0c\r\n\x1a\0tail",
                                      12)},
    {"MoreThanOneStreamBlock", "", 200'000},
    {"SeveralHugePages", "", 5 * 1024 * 1024 + 17},
};

// Made only when a test needs it: the big ones take a while.
std::string ContentOf(const ContentCase& test_case) {
  // A size of 0 selects the content as written, which may be empty. The seed is fixed, so a big
  // case gives the same text in each test that asks for it.
  return test_case.random_size == 0 ? test_case.content : RandomLines(test_case.random_size, 7);
}

// The join runs with the kernel chosen for the test, also in the child that reads a pipe.
class ReadJoinedTextTest : public testing::TKernelCaseTest<ContentCase> {
 protected:
  TScratchDir dir_;
};

TEST_P(ReadJoinedTextTest, FromFileDropsEveryLineBreak) {
  const std::string path = dir_ / "in.txt";
  const std::string content = ContentOf(TestCase());
  WriteFileBytes(path, content);
  EXPECT_TRUE(SameBytes(WithoutLineBreaks(content), ReadJoinedText(path, Kernel())));
  EXPECT_TRUE(SameBytes(content, ReadFileBytes(path))) << "input was changed";
}

// Standard input as a pipe has no size to go by: read block by block until it ends.
TEST_P(ReadJoinedTextTest, FromStandardInputPipe) {
  const std::string content = ContentOf(TestCase());
  const auto outcome = RunInChild([&] {
    int pipe_fds[2];
    // From here on descriptor 0 is the read end of the pipe, and the extra descriptor for it can
    // go.
    if (::pipe(pipe_fds) != 0 || ::dup2(pipe_fds[0], STDIN_FILENO) < 0) return std::string("setup");
    ::close(pipe_fds[0]);
    // A pipe holds a limited amount, 64 KiB by default on Linux, so writing 200,000 bytes before
    // reading would block for good. A second thread writes while this one reads, and closes the
    // write end afterwards, because the reader sees the end of input only when no writer is left.
    std::thread writer([&] {
      // WriteFileBytes takes a path, and /dev/fd/N is a path that leads to the open pipe.
      WriteFileBytes("/dev/fd/" + std::to_string(pipe_fds[1]), content);
      ::close(pipe_fds[1]);
    });
    // A path of blanks alone is trimmed to nothing, and an empty path means standard input.
    std::string text = ReadJoinedText(" \t ", Kernel());
    // Needed before the return: destroying a thread that has not been joined ends the program.
    writer.join();
    // F_GETFD fails on a closed descriptor. Reading must leave standard input open, since the
    // reader did not open it.
    if (::fcntl(STDIN_FILENO, F_GETFD) < 0) return std::string("standard input was closed");
    return text;
  });
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_TRUE(SameBytes(WithoutLineBreaks(content), outcome.report));
}

INSTANTIATE_TEST_SUITE_P(Contents, ReadJoinedTextTest, testing::KernelsTimes(kContentCases),
                         testing::KernelCaseName<ContentCase>);

class ReadPathTest : public ::testing::Test {
 protected:
  TScratchDir dir_;
};

TEST_F(ReadPathTest, PathIsTrimmedAndKeepsInnerBlanks) {
  ASSERT_EQ(::mkdir((dir_ / "my dir").c_str(), 0755), 0);
  const std::string path = dir_ / "my dir/in file.txt";
  WriteFileBytes(path, "x\r\ny");
  EXPECT_EQ(ReadJoinedText("  \t" + path + " "), "xy");
  EXPECT_EQ(ReadJoinedText(std::string("\x01\x1f", 2) + path + "\r\n"), "xy");
}

TEST_F(ReadPathTest, HighBytesAtTheEndOfANameAreKept) {
  // \xa0 is a no-break space in Latin-1, yet here it belongs to the name; trimming it would look
  // for a file called "in".
  WriteFileBytes(dir_ / "in\xa0", "high");
  EXPECT_EQ(ReadJoinedText(dir_ / "in\xa0"), "high");
}

TEST_F(ReadPathTest, TildeIsAnOrdinaryName) {
  ASSERT_EQ(::mkdir((dir_ / "~").c_str(), 0755), 0);
  WriteFileBytes(dir_ / "~/in.txt", "tilde");
  const auto outcome = RunInChild([&] {
    // Makes "~/in.txt" a relative path to the directory made above. Were the tilde expanded to a
    // home directory, the text would not be found.
    if (::chdir(dir_.Path().c_str()) != 0) return std::string("chdir");
    return ReadJoinedText("~/in.txt");
  });
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(outcome.report, "tilde");
}

TEST_F(ReadPathTest, StandardInputAtItsEndGivesEmptyText) {
  const auto outcome = RunInChild([] {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0) return std::string("setup");
    // The brackets tell an empty text that was read from a report that is empty for another
    // reason.
    return "[" + ReadJoinedText("") + "]";
  });
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(outcome.report, "[]");
}

TEST_F(ReadPathTest, StandardInputFromAFile) {
  WriteFileBytes(dir_ / "in.txt", "a.\r\nb");
  const auto outcome = RunInChild([&] {
    // Unlike the pipe above, this standard input is a regular file, which has a size.
    const int fd = ::open((dir_ / "in.txt").c_str(), O_RDONLY);
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) return std::string("setup");
    return ReadJoinedText("   ");
  });
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(outcome.report, "a.b");
}

}  // namespace
}  // namespace splitta::conversion
