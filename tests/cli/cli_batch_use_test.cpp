// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-cli as shell users use it on many files: messages in the system's words that name
// the step and the file, binary files left alone, "f > f" refused, dates kept on request.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "tests/cli/cli_process.h"
#include "tests/support/byte_diff.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace splitta::cli {
namespace {

using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::SameBytes;
using testing::TCliRun;
using testing::TCliSetup;
using testing::TScratchDir;
using testing::WriteFileBytes;
using Names = std::vector<std::string>;

// The text mixes CRLF line ends with a last line that has none, so a conversion has to handle
// both. Most tests below start from it.
const std::string kSample = "First one. Second$$ two\r\nthird.$x.\r\nLast line";

// Works out the expected text by running the conversion library in the test process, with Linux
// line ends and one final line end added. A comparison with it therefore checks that the program
// carries the text through its files and streams unharmed; it does not judge where the library
// splits. The detour through a scratch file is needed because the reader takes a path.
std::string Converted(const std::string& input) {
  const TScratchDir dir;
  WriteFileBytes(dir / "in", input);
  return conversion::SplitAtDots(conversion::ReadJoinedText(dir / "in"),
                                 conversion::TLineEndStyle::lesLinux) +
         "\n";
}

// Follows symbolic links, as stat does. A failed call is reported without stopping the test, and
// the caller then gets an all-zero status.
struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

// A scratch directory that the program runs in, holding "in.txt".
class CliBatchUseTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test and each parameter, so a test may overwrite or
  // empty in.txt without affecting another.
  CliBatchUseTest() { WriteFileBytes(dir_ / "in.txt", kSample); }

  // The setup is a copy, and its working directory is replaced whatever the caller put there. File
  // names in the arguments can thus be relative, which keeps the scratch path out of the expected
  // messages.
  TCliRun Run(const Names& arguments, TCliSetup setup = {}) {
    setup.working_directory = dir_.Path();
    return testing::RunCli(arguments, setup);
  }

  TScratchDir dir_;
};

// ---- Messages: the step, the file (quoted where it needs it) and the system's words.

struct MessageCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores.
  const char* name;
  // Runs in the scratch directory before the program starts, to make what the case needs besides
  // in.txt.
  std::function<void(const TScratchDir&)> prepare;
  Names arguments;
  std::function<void(TCliSetup&)> setup;
  // Only the middle of the message: the test adds the "splitta-cli: " in front and the line end.
  std::string want_error;
};

// GoogleTest finds this by the argument's type and prints the case by its name; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

// Stand for "no preparation" and, below, "no change of setup". The test calls both functions
// unconditionally, and an empty std::function would throw there.
const auto kNothing = [](const TScratchDir&) {};
const auto kAsIs = [](TCliSetup&) {};

// The quoted names are pieces of shell syntax set side by side. A newline after "missing" gives
// 'missing', then $'\n', then '.txt', which a shell joins into the one original name while the
// message itself stays on one line.
const MessageCase kMessageCases[] = {
    {"MissingInput",
     kNothing,
     {"missing.txt"},
     kAsIs,
     "cannot read missing.txt: No such file or directory"},
    {"DirectoryAsInput",
     [](const TScratchDir& dir) { EXPECT_EQ(::mkdir((dir / "adir").c_str(), 0755), 0); },
     {"adir"},
     kAsIs,
     "cannot read adir: Is a directory"},
    {"FileOnThePath", kNothing, {"in.txt/x"}, kAsIs, "cannot read in.txt/x: Not a directory"},
    {"SymbolicLinkLoop",
     [](const TScratchDir& dir) { EXPECT_EQ(::symlink("loop", (dir / "loop").c_str()), 0); },
     {"loop"},
     kAsIs,
     "cannot read loop: Too many levels of symbolic links"},
    {"UnreadableInput",
     [](const TScratchDir& dir) {
       // Written by root and then cut down to mode 0600, so that only the owner may read it and
       // the program, running as another user, is refused.
       WriteFileBytes(dir / "secret.txt", kSample);
       ::chmod((dir / "secret.txt").c_str(), 0600);
     },
     {"secret.txt"},
     [](TCliSetup& setup) { setup.drop_to_nobody = true; },
     "cannot read secret.txt: Permission denied"},
    {"EmptyOutputName",
     kNothing,
     {"in.txt", "-o", ""},
     kAsIs,
     "cannot write '': No such file or directory"},
    {"FullDevice",
     kNothing,
     {"in.txt", "-o", "/dev/full"},
     kAsIs,
     "cannot write /dev/full: No space left on device"},
    {"ClosedPipe",
     kNothing,
     {"in.txt"},
     [](TCliSetup& setup) {
       // The signal has to be ignored as well: by default SIGPIPE would end the program at its
       // first write, before it could report the error.
       setup.output_to_closed_pipe = true;
       setup.ignore_pipe_signal = true;
     },
     "cannot write standard output: Broken pipe"},
    {"ClosedStandardOutput",
     kNothing,
     {"in.txt"},
     [](TCliSetup& setup) { setup.close_output = true; },
     "cannot write standard output: Bad file descriptor"},
    {"ClosedStandardInput",
     kNothing,
     {},
     [](TCliSetup& setup) { setup.close_input = true; },
     "cannot read standard input: Bad file descriptor"},
    {"NameWithANewline",
     kNothing,
     {"missing\n.txt"},
     kAsIs,
     "cannot read 'missing'$'\\n''.txt': No such file or directory"},
    {"NameWithAnEscapeSequence",
     kNothing,
     {"\033[2Jmissing"},
     kAsIs,
     "cannot read $'\\033''[2Jmissing': No such file or directory"},
    {"NameWithAQuote",
     kNothing,
     {"it's.txt"},
     kAsIs,
     "cannot read 'it'\\''s.txt': No such file or directory"},
    {"NameWithABlank",
     kNothing,
     {"-o", "no dir/out.txt", "in.txt"},
     kAsIs,
     "cannot write 'no dir/out.txt': No such file or directory"},
};

// The parameter interface is mixed in because the fixture already derives from ::testing::Test;
// TestWithParam would bring in a second copy of that base.
class CliMessageTest : public CliBatchUseTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(CliMessageTest, SaysWhatFailedInTheSystemsWords) {
  TCliSetup setup;
  GetParam().setup(setup);
  // Only root can switch to another user. The setup is filled in first because it says whether the
  // case needs that, and the skip comes before any file is made.
  if (setup.drop_to_nobody && ::geteuid() != 0) GTEST_SKIP() << "needs a root test runner";
  GetParam().prepare(dir_);
  const TCliRun run = Run(GetParam().arguments, setup);
  EXPECT_EQ(run.status, 1);
  // Compares the whole of standard error, so a second message or a stray warning fails the case
  // too.
  EXPECT_EQ(run.error, "splitta-cli: " + GetParam().want_error + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, CliMessageTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Binary files: a NUL byte in the first 512 KiB read.

constexpr std::size_t kFirstBlock = 512 * 1024;

// Builds 528,384 bytes, 4096 more than the first block, with a dot at 40, 81, 122 and so on to
// give the conversion something to split. The offset must lie below that size. For a NUL at
// 524,188, which is kFirstBlock - 100, 12,785 dots come before it, so breaks after little more
// than a hundred of them would push it beyond the block in the converted text.
std::string WithNulAt(std::size_t offset) {
  std::string bytes(kFirstBlock + 4096, 'x');
  for (std::size_t at = 40; at < bytes.size(); at += 41) bytes[at] = '.';
  bytes[offset] = '\0';
  return bytes;
}

struct BinaryCase {
  const char* name;
  std::size_t nul_at;
  Names options;  // before the file name
  // When false, the file must come out byte for byte as it went in.
  bool want_converted;
  int want_status;
  // The whole of standard error here, prefix and line end included; empty means that the program
  // must say nothing.
  std::string want_error;
};

void PrintTo(const BinaryCase& c, std::ostream* out) { *out << c.name; }

// Only a conversion in place would destroy the original, so only there is the file skipped, with
// status 1. Elsewhere the text is converted with a warning and status 0, and --force removes the
// refusal and the message alike.
const BinaryCase kBinaryCases[] = {
    {"InPlaceNulAtTheStart",
     0,
     {"-i"},
     false,
     1,
     "splitta-cli: skipping binary file data.bin (--force converts it)\n"},
    {"InPlaceNulInTheFirstBlock",
     300'000,
     {"-i"},
     false,
     1,
     "splitta-cli: skipping binary file data.bin (--force converts it)\n"},
    // The line breaks put in make the text longer than what was read: the bytes read count.
    {"InPlaceNulAtTheEndOfTheFirstBlock",
     kFirstBlock - 100,
     {"-i"},
     false,
     1,
     "splitta-cli: skipping binary file data.bin (--force converts it)\n"},
    {"InPlaceNulAfterTheFirstBlock", kFirstBlock + 100, {"-i"}, true, 0, ""},
    {"InPlaceForced", 0, {"-i", "--force"}, true, 0, ""},
    {"ToAnOutputFile",
     10,
     {"-o", "out.bin"},
     true,
     0,
     "splitta-cli: warning: data.bin looks like a binary file\n"},
    {"ToStandardOutput",
     10,
     {},
     true,
     0,
     "splitta-cli: warning: data.bin looks like a binary file\n"},
};

class CliBinaryTest : public CliBatchUseTest, public ::testing::WithParamInterface<BinaryCase> {};

TEST_P(CliBinaryTest, IsLeftAloneInPlaceAndWarnedOfElsewhere) {
  const std::string bytes = WithNulAt(GetParam().nul_at);
  WriteFileBytes(dir_ / "data.bin", bytes);
  Names arguments = GetParam().options;
  arguments.push_back("data.bin");
  const TCliRun run = Run(arguments);
  EXPECT_EQ(run.status, GetParam().want_status);
  EXPECT_EQ(run.error, GetParam().want_error);
  // Looks at the first option only, so a case that works in place must list "-i" first.
  const bool in_place = !GetParam().options.empty() && GetParam().options.front() == "-i";
  // The result is read from where the options send it. A case with options but without "-i" must
  // write to out.bin, the only other file looked at.
  const std::string result = in_place                     ? ReadFileBytes(dir_ / "data.bin")
                             : GetParam().options.empty() ? run.output
                                                          : ReadFileBytes(dir_ / "out.bin");
  EXPECT_TRUE(SameBytes(GetParam().want_converted ? Converted(bytes) : bytes, result));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliBinaryTest, ::testing::ValuesIn(kBinaryCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A pipe hands the text over in smaller pieces than a file; the same first bytes are looked at.
TEST_F(CliBatchUseTest, BinaryTextThroughAPipeIsToldToo) {
  TCliSetup setup;
  // A Linux pipe holds 64 KiB by default, so a NUL at 300,000 lies in the fifth such portion. A
  // check of the first read alone would miss it.
  setup.piped_input = WithNulAt(300'000);
  const TCliRun run = Run({}, setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "splitta-cli: warning: standard input looks like a binary file\n");
  EXPECT_TRUE(SameBytes(Converted(*setup.piped_input), run.output));
}

// ---- The input is the output.

// "splitta-cli f > f": the shell has emptied f before the program starts, as it does for cat.
// "splitta-cli f 1<> f": the text would overwrite itself as it is read.
TEST_F(CliBatchUseTest, RedirectionOntoTheInputIsRefused) {
  // Four runs: each kind of redirection, with the input named as an argument and with it given as
  // standard input.
  for (const bool read_write : {false, true}) {
    for (const Names& arguments : {Names{"in.txt"}, Names{}}) {
      // An ordinary redirection empties the file anyway, so it starts empty and any byte found
      // later came from the program. Opened for reading and writing it keeps its text, and an
      // overwrite would show.
      const std::string before = read_write ? kSample : "";
      WriteFileBytes(dir_ / "in.txt", before);
      TCliSetup setup;
      setup.standard_output = dir_ / "in.txt";
      setup.read_write_output = read_write;
      if (arguments.empty()) setup.standard_input = dir_ / "in.txt";
      const TCliRun run = Run(arguments, setup);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.error,
                "splitta-cli: " + std::string(arguments.empty() ? "standard input" : "in.txt") +
                    ": input file is output file\n");
      EXPECT_EQ(ReadFileBytes(dir_ / "in.txt"), before) << "nothing may be written";
    }
  }
}

// Other names of the file standard output or error is redirected to are written through that
// stream: the shell's redirection stays the file it has open.
TEST_F(CliBatchUseTest, NamesOfTheRedirectedStreamsAreWrittenThroughThem) {
  for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    WriteFileBytes(dir_ / "log", "before\n");
    // Replacing the file by a rename would give the name a new inode and leave the open stream on
    // the old file.
    const ino_t inode = StatOf(dir_ / "log").st_ino;
    TCliSetup setup;
    setup.standard_output = dir_ / "log";
    setup.append_output = true;
    const TCliRun run = Run({"in.txt", "-o", name}, setup);
    EXPECT_EQ(run.status, 0) << name << ": " << run.error;
    EXPECT_EQ(StatOf(dir_ / "log").st_ino, inode) << name;
    // The old line in front shows that the file was appended to, neither emptied nor overwritten
    // from its start.
    EXPECT_EQ(ReadFileBytes(dir_ / "log"), "before\n" + Converted(kSample)) << name;
  }
  // Standard error is captured by the test itself, so the converted text must arrive there, with
  // no message mixed in.
  const TCliRun run = Run({"in.txt", "-o", "/dev/fd/2"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, Converted(kSample));
}

// ---- Dates.

void SetModificationTime(const std::string& path, time_t seconds) {
  // The first entry is the access time and the second the modification time; both are set, to a
  // whole second.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // A fatal failure leaves only this helper; the calling test carries on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

constexpr time_t kOldTime = 981173106;  // 2001-02-03

TEST_F(CliBatchUseTest, KeepDateKeepsTheInputsModificationTime) {
  WriteFileBytes(dir_ / "other.txt", kSample);
  SetModificationTime(dir_ / "in.txt", kOldTime);
  SetModificationTime(dir_ / "other.txt", kOldTime);

  // The three runs cover the short option in place, the long option with an output file, and a run
  // without the option for comparison.
  ASSERT_EQ(Run({"-i", "-k", "in.txt"}).status, 0);
  ASSERT_EQ(Run({"--keep-date", "other.txt", "-o", "out.txt"}).status, 0);
  ASSERT_EQ(Run({"other.txt", "-o", "plain.txt"}).status, 0);

  // Shows that the file really was rewritten; an untouched file would keep its date as well.
  EXPECT_EQ(ReadFileBytes(dir_ / "in.txt"), Converted(kSample));
  EXPECT_EQ(StatOf(dir_ / "in.txt").st_mtim.tv_sec, kOldTime);
  EXPECT_EQ(StatOf(dir_ / "out.txt").st_mtim.tv_sec, kOldTime);
  EXPECT_GT(StatOf(dir_ / "plain.txt").st_mtim.tv_sec, kOldTime) << "only when asked for";
}

// ---- Many files.

// Files wait for their new content in batches; one that fails does not hold up the others, and
// every other file of every batch is converted.
TEST_F(CliBatchUseTest, InPlaceOverMoreFilesThanABatch) {
  Names arguments = {"-i"};
  std::vector<std::string> contents;
  for (int index = 0; index < 150; ++index) {
    const std::string name = "f" + std::to_string(index) + ".txt";
    // Each file gets its own number in its text, so content that ended up in the wrong file of a
    // batch would be noticed.
    contents.push_back(kSample + std::to_string(index) + ". End.");
    WriteFileBytes(dir_ / name, contents.back());
    arguments.push_back(name);
    // The missing name comes straight after f70.txt, so there are files to convert on both sides
    // of the failure.
    if (index == 70) arguments.push_back("missing.txt");
  }
  const TCliRun run = Run(arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "splitta-cli: cannot read missing.txt: No such file or directory\n");
  for (int index = 0; index < 150; ++index) {
    EXPECT_EQ(ReadFileBytes(dir_ / ("f" + std::to_string(index) + ".txt")),
              Converted(contents[static_cast<std::size_t>(index)]))
        << index;
  }
  // The 150 numbered files and the fixture's in.txt; missing.txt must not have been created
  // either.
  EXPECT_EQ(ListDirectory(dir_.Path()).size(), 151u) << "no temporary file may be left";
}

// One file named twice in a batch, directly, through a hard link or through a symbolic link:
// every name ends up converted, and nothing is taken for another program's change.
TEST_F(CliBatchUseTest, FileNamedTwiceIsConvertedUnderEveryName) {
  const auto hard_link = [](const std::string& from, const std::string& to) {
    ASSERT_EQ(::link(from.c_str(), to.c_str()), 0);
  };
  const auto symbolic_link = [](const std::string& from, const std::string& to) {
    ASSERT_EQ(::symlink(from.c_str(), to.c_str()), 0);
  };
  // The first round has an empty function because its second name is doc.txt itself, which makes
  // the same name appear three times in the arguments.
  for (const auto& [second, make] :
       {std::pair<std::string, std::function<void(const std::string&, const std::string&)>>{
            "doc.txt", {}},
        {"hard.txt", hard_link},
        {"soft.txt", symbolic_link}}) {
    WriteFileBytes(dir_ / "doc.txt", kSample);
    if (make) make(dir_ / "doc.txt", dir_ / second);
    const TCliRun run = Run({"-i", "doc.txt", second, "doc.txt"});
    EXPECT_EQ(run.status, 0) << second;
    EXPECT_EQ(run.error, "") << second;
    // The expected text is that of a single conversion, however often the file was named.
    EXPECT_EQ(ReadFileBytes(dir_ / "doc.txt"), Converted(kSample)) << second;
    // Read through the second name as well: once a hard-linked file is replaced by a rename, its
    // two names can hold different content.
    EXPECT_EQ(ReadFileBytes(dir_ / second), Converted(kSample)) << second;
    // Removes the link before the next round, where doc.txt could otherwise still have hard.txt as
    // a second name. doc.txt itself stays and is written afresh.
    if (second != "doc.txt") ::unlink((dir_ / second).c_str());
  }
}

}  // namespace
}  // namespace splitta::cli
