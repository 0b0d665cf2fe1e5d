// SPDX-License-Identifier: GPL-3.0-or-later
// The splitta-cli executable run as a child process: what it writes, what it says on standard
// error and how it exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "conversion/kernel.h"
#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "tests/cli/cli_process.h"
#include "tests/support/byte_diff.h"
#include "tests/support/kernel_test.h"
#include "tests/support/random_text.h"
#include "tests/support/scratch_dir.h"

namespace splitta::cli {
namespace {

// Names each instance after its case.
template <typename TCase>
std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
  // GoogleTest makes this part of the test's full name, so each case in a table needs its own
  // name, made of letters and digits without blanks or dashes.
  return info.param.name;
}

using conversion::TLineEndStyle;
using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::RunCli;
using testing::SameBytes;
using testing::TCliRun;
using testing::TCliSetup;
using testing::WriteFileBytes;
using Names = std::vector<std::string>;

// Mixes single and doubled dollars, a CRLF inside a sentence and one after a dot, and a three-byte
// UTF-8 character right before a dot. It ends without a line break. kBigSample is built from it
// during static initialisation, so this definition has to stay above that one.
const std::string kSample = "First one. Second$$ two\r\nthird.$x\xE2\x82\xAC.\r\nLast line";
// Adds what kSample lacks: a dollar as the very first byte, a run of three, and a lone LF and a
// lone CR as line breaks.
const std::string kOtherSample = "$Begins with a dollar.\n$$$ and a run.\rEnd";

// What the window writes for these input bytes in this style, by the scalar kernel's rule.
std::string WindowOutput(const std::string& input, TLineEndStyle style) {
  // A directory of this call's own: the file "in" must not turn up in the listings that the tests
  // take of dir_.
  const testing::TScratchDir dir;
  WriteFileBytes(dir / "in", input);
  // Both reading and splitting use the scalar kernel, so the expected text does not depend on the
  // kernel that the child process runs. The byte appended after the result is a plain LF in every
  // style, also for CRLF and CR.
  const conversion::TKernel& scalar = conversion::ScalarKernel();
  return conversion::SplitAtDots(conversion::ReadJoinedText(dir / "in", scalar), style, {},
                                 scalar) +
         "\n";
}

std::string Repeated(const std::string& text, std::size_t size) {
  // Repeats the text and cuts the last copy so that the result has exactly the size asked for:
  // "abc" with size 7 gives "abcabca". The cut may fall inside a multi-byte character. The text
  // must not be empty, or the loop would append nothing and never reach a size above zero.
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) bytes.append(text, 0, std::min(text.size(), size - bytes.size()));
  return bytes;
}

// --version in the usual form: name and version, the kernel, copyright and licence.
std::string VersionOutput(std::string_view kernel) {
  // The tests compare this text as a whole, so a change to the program's wording, even of a line
  // break, has to be made here too. SPLITTA_VERSION is a string literal that the compiler joins
  // with its neighbours.
  return "splitta-cli " SPLITTA_VERSION "\nkernel: " + std::string(kernel) +
         "\nCopyright (C) 2026 The splitta developers.\n"
         "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UsageErrorText(const std::string& message) {
  // The hint in the second line belongs to mistakes in the arguments. A refused SPLITTA_KERNEL
  // also ends with status 2 but is reported without it.
  return "splitta-cli: " + message + "\nTry 'splitta-cli --help'.\n";
}

// A scratch directory that the program runs in, holding "in.txt" and an empty "adir".
class CliProgramTest : public ::testing::Test {
 protected:
  // GoogleTest's ASSERT macros cannot be used in a constructor, because they return from the
  // function; a failed mkdir is therefore thrown.
  CliProgramTest() {
    WriteFileBytes(dir_ / "in.txt", kSample);
    if (::mkdir((dir_ / "adir").c_str(), 0755) != 0) throw std::runtime_error("mkdir failed");
  }

  // Running inside the scratch directory lets the cases use short relative names, which the
  // messages then repeat word for word. The setup is taken by value, so a caller can use its own
  // again for another run.
  TCliRun Run(const Names& arguments, TCliSetup setup = {}) {
    setup.working_directory = dir_.Path();
    return RunCli(arguments, setup);
  }
  // Only standard input is filled in; a test may set further fields, such as the environment,
  // before it calls Run.
  TCliSetup WithInput(const std::string& name) {
    TCliSetup setup;
    setup.standard_input = dir_ / name;
    return setup;
  }

  // GoogleTest builds a new fixture for each test and each parameter, so no case sees files that
  // another one left.
  testing::TScratchDir dir_;
};

// ---- Failures of files: status 1, one message, no file made or changed.

struct FailureCase {
  const char* name;
  // What follows the program's name on the command line; the name itself is not included.
  Names arguments;
  std::string standard_output;  // empty: captured
  // All of standard error, with the program's prefix and the final line break.
  std::string want_error;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter
// in its reports, instead of dumping the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Writing to /dev/full fails with ENOSPC, which stands in for a full disk. The last cases show
// that help and version texts are subject to the same check as converted text: output that could
// not be written must not end in status 0.
const FailureCase kFailureCases[] = {
    {"MissingInput",
     {"missing.txt"},
     "",
     "splitta-cli: cannot read missing.txt: No such file or directory\n"},
    {"MissingInputWithOutput",
     {"missing.txt", "-o", "out.txt"},
     "",
     "splitta-cli: cannot read missing.txt: No such file or directory\n"},
    {"DirectoryAsInput",
     {"adir", "-o", "out.txt"},
     "",
     "splitta-cli: cannot read adir: Is a directory\n"},
    {"DirectoryAsOutput",
     {"in.txt", "-o", "adir"},
     "",
     "splitta-cli: cannot write adir: Is a directory\n"},
    {"OutputDirectoryMissing",
     {"in.txt", "-o", "nowhere/out.txt"},
     "",
     "splitta-cli: cannot write nowhere/out.txt: No such file or directory\n"},
    {"FullOutputFile",
     {"in.txt", "-o", "/dev/full"},
     "",
     "splitta-cli: cannot write /dev/full: No space left on device\n"},
    {"FullStandardOutput",
     {"in.txt"},
     "/dev/full",
     "splitta-cli: cannot write standard output: No space left on device\n"},
    {"FullStandardOutputNamedByDash",
     {"in.txt", "-o", "-"},
     "/dev/full",
     "splitta-cli: cannot write standard output: No space left on device\n"},
    {"VersionToFullOutput",
     {"--version"},
     "/dev/full",
     "splitta-cli: cannot write standard output: No space left on device\n"},
    {"HelpToFullOutput",
     {"--help"},
     "/dev/full",
     "splitta-cli: cannot write standard output: No space left on device\n"},
};

class CliFailureTest : public CliProgramTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, ReportsTheFileAndExitsWithOne) {
  TCliSetup setup;
  // An empty string leaves the output captured; otherwise it goes to the named file and nothing is
  // left to capture, so the check for empty output below holds in both kinds of case.
  setup.standard_output = GetParam().standard_output;
  const TCliRun run = Run(GetParam().arguments, setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, GetParam().want_error);
  EXPECT_EQ(run.output, "");
  // The vectors are compared whole, in order. Neither "out.txt" nor a temporary file may remain
  // after a failure, and the next check asks the same of the directory that was named as a file.
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "in.txt"}));
  EXPECT_TRUE(ListDirectory(dir_ / "adir").empty());
  EXPECT_EQ(ReadFileBytes(dir_ / "in.txt"), kSample);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFailureTest, ::testing::ValuesIn(kFailureCases),
                         CaseName<FailureCase>);

// ---- Usage errors: status 2, the message and a hint, nothing converted.

struct UsageCase {
  const char* name;
  Names arguments;
  // Only the part that differs between cases; UsageErrorText adds the prefix and the hint.
  std::string want_message;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

// Several cases name "out.txt" or ask for an in-place run, so that a program which began to
// convert before it had checked all arguments would leave a trace in the directory.
const UsageCase kUsageCases[] = {
    {"UnknownOption", {"-x", "in.txt", "-o", "out.txt"}, "unknown option '-x'"},
    {"UnknownStyle",
     {"-s", "ebcdic", "in.txt", "-o", "out.txt"},
     "unknown style 'ebcdic' (lf, unix, linux; crlf, dos, windows; cr, mac, macos)"},
    {"StyleWithoutValue", {"in.txt", "-s"}, "option '-s' needs a value"},
    {"TwoInputs",
     {"in.txt", "in.txt"},
     "more than one input; use --in-place to convert several files"},
    {"InPlaceWithoutFiles", {"-i"}, "--in-place needs at least one file"},
    {"InPlaceWithOutput",
     {"-i", "in.txt", "-o", "out.txt"},
     "--in-place and --output exclude each other"},
};

class CliUsageErrorTest : public CliProgramTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsageErrorTest, ExitsWithTwo) {
  // With a readable file as standard input, a run that wrongly went on without an input name would
  // produce output and fail the checks below, rather than wait for input.
  const TCliRun run = Run(GetParam().arguments, WithInput("in.txt"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.error, UsageErrorText(GetParam().want_message));
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "in.txt"}));
  EXPECT_EQ(ReadFileBytes(dir_ / "in.txt"), kSample);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliUsageErrorTest, ::testing::ValuesIn(kUsageCases),
                         CaseName<UsageCase>);

TEST_F(CliProgramTest, HelpAndVersionGoToStandardOutput) {
  for (const std::string option : {"--help", "-h"}) {
    // The input name is there to show that help wins over a conversion: the output has to start
    // with the usage, and status 0 is still expected.
    const TCliRun run = Run({option, "in.txt"});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_TRUE(run.output.starts_with("Usage: splitta-cli [-s|--style STYLE]")) << run.output;
    EXPECT_NE(run.output.find("--in-place"), std::string::npos);
    EXPECT_EQ(run.error, "") << option;
  }
  // Without a kernel asked for, the best one this processor runs.
  TCliSetup setup;
  setup.environment = {"SPLITTA_KERNEL="};
  for (const std::string option : {"--version", "-V"}) {
    const TCliRun run = Run({option}, setup);
    EXPECT_EQ(run.status, 0) << option;
    // The test asks for the best kernel in its own process, which works because the child runs on
    // the same processor.
    EXPECT_EQ(run.output, VersionOutput(conversion::BestKernel().name));
    EXPECT_EQ(run.error, "") << option;
  }
}

// ---- The kernel asked for with SPLITTA_KERNEL.

class CliKernelTest : public CliProgramTest,
                      public ::testing::WithParamInterface<testing::TKernelParam> {
 protected:
  // The assignment replaces the whole list, so variables already in the given setup are dropped;
  // other fields are kept.
  TCliSetup WithKernel(TCliSetup setup = {}) {
    setup.environment = {"SPLITTA_KERNEL=" + std::string(GetParam()->name)};
    return setup;
  }
};

TEST_P(CliKernelTest, RunsTheKernelOrRefusesItBeforeAnythingElse) {
  const conversion::TKernel& kernel = *GetParam();
  const TCliRun run = Run({"--version"}, WithKernel());
  // The parameters include kernels that are built but that this processor may lack. For those the
  // refusal must come even before --version is answered, hence the empty output.
  if (kernel.supported()) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, VersionOutput(kernel.name));
    EXPECT_EQ(run.error, "");
  } else {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error, "splitta-cli: SPLITTA_KERNEL: this processor cannot run the " +
                             std::string(kernel.name) + " kernel\n");
  }
}

// Several blocks of the program, so that both workers convert and the blocks meet in a "$" run.
TEST_P(CliKernelTest, ConvertsAsTheWindowDoes) {
  if (!GetParam()->supported()) GTEST_SKIP() << "this processor cannot run the kernel";
  // The fixed seed makes a failure repeatable. No expected result is stored: WindowOutput computes
  // it from the same input.
  std::mt19937 random(17);
  const std::string input =
      testing::RandomText(random, 1'500'000) + "$\r\n$$" + testing::RandomText(random, 700'000);
  WriteFileBytes(dir_ / "big.txt", input);
  const TCliRun run = Run({"-s", "crlf", "big.txt", "-o", "out.txt"}, WithKernel());
  ASSERT_EQ(run.status, 0) << run.error;
  EXPECT_TRUE(
      SameBytes(WindowOutput(input, TLineEndStyle::lesWindows), ReadFileBytes(dir_ / "out.txt")));
}

INSTANTIATE_TEST_SUITE_P(Kernels, CliKernelTest, testing::AllKernels(), testing::KernelParamName);

struct KernelNameCase {
  const char* name;
  std::string kernel;
  // Without the "splitta-cli: " prefix and the final line break, which the test adds.
  std::string want_error;
};

void PrintTo(const KernelNameCase& c, std::ostream* out) { *out << c.name; }

// Kernel names are matched with regard to case: "AVX2" is unknown although "avx2" is in the list.
// A name that is known but belongs to another architecture gets a different message, which lists
// what this build has. That list depends on the target, so the case is chosen at compile time, and
// other targets run only the first two.
const KernelNameCase kKernelNameCases[] = {
    {"Unknown", "fastest",
     "SPLITTA_KERNEL: unknown kernel 'fastest' (scalar, sse2, ssse3, avx2, avx512 or neon)"},
    {"WrongCase", "AVX2",
     "SPLITTA_KERNEL: unknown kernel 'AVX2' (scalar, sse2, ssse3, avx2, avx512 or neon)"},
#if defined(__x86_64__)
    {"OtherArchitecture", "neon",
     "SPLITTA_KERNEL: the neon kernel is not built for this processor architecture (this build "
     "has scalar, sse2, ssse3, avx2 or avx512)"},
#elif defined(__aarch64__)
    {"OtherArchitecture", "avx2",
     "SPLITTA_KERNEL: the avx2 kernel is not built for this processor architecture (this build "
     "has scalar or neon)"},
#endif
};

class CliKernelNameTest : public CliProgramTest,
                          public ::testing::WithParamInterface<KernelNameCase> {};

// Refused even before a request for help, and nothing is read or written.
TEST_P(CliKernelNameTest, RefusedWithStatusTwo) {
  TCliSetup setup = WithInput("in.txt");
  setup.environment = {"SPLITTA_KERNEL=" + std::string(GetParam().kernel)};
  // The first set of arguments would convert standard input into "out.txt" if the kernel were not
  // refused; the second would print the help.
  for (const Names& arguments : {Names{"-o", "out.txt"}, Names{"--help"}}) {
    const TCliRun run = Run(arguments, setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error, "splitta-cli: " + GetParam().want_error + "\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "in.txt"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliKernelNameTest, ::testing::ValuesIn(kKernelNameCases),
                         CaseName<KernelNameCase>);

// ---- Conversions through the standard streams and into files.

struct StreamCase {
  const char* name;
  Names arguments;
  // The style expected of the result, which has to agree with the arguments; without a style
  // option it is LF.
  TLineEndStyle style;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

// A single dash means a standard stream, whether as input or after -o. It keeps that meaning after
// "--", which ends the options but does not turn the dash into a file name.
const StreamCase kStreamCases[] = {
    {"NoArguments", {}, TLineEndStyle::lesLinux},
    {"DashForInput", {"-"}, TLineEndStyle::lesLinux},
    {"DashForBoth", {"-", "-o", "-"}, TLineEndStyle::lesLinux},
    {"CrLf", {"-s", "crlf"}, TLineEndStyle::lesWindows},
    {"CrAfterDoubleDash", {"--style", "cr", "--", "-"}, TLineEndStyle::lesMacOS},
};

class CliStreamTest : public CliProgramTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(CliStreamTest, ConvertsStandardInputToStandardOutput) {
  const TCliRun run = Run(GetParam().arguments, WithInput("in.txt"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_TRUE(SameBytes(WindowOutput(kSample, GetParam().style), run.output));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliStreamTest, ::testing::ValuesIn(kStreamCases),
                         CaseName<StreamCase>);

TEST_F(CliProgramTest, ConvertsIntoAnOutputFile) {
  // If the program overwrote the file without shortening it, the rest of these bytes would follow
  // the result and the comparison would fail.
  WriteFileBytes(dir_ / "out.txt", std::string(1000, 'o'));  // longer than the result
  const TCliRun run = Run({"-s", "crlf", "in.txt", "-o", "out.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(
      SameBytes(WindowOutput(kSample, TLineEndStyle::lesWindows), ReadFileBytes(dir_ / "out.txt")));
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "in.txt", "out.txt"}));
}

TEST_F(CliProgramTest, DoubleDashLetsAFileBeNamedLikeAnOption) {
  WriteFileBytes(dir_ / "-s", kOtherSample);
  // Without the double dash the same argument would be taken for the style option, and the run
  // would end with the error that it needs a value.
  const TCliRun lf = Run({"--", "-s"});
  EXPECT_EQ(lf.status, 0) << lf.error;
  EXPECT_TRUE(SameBytes(WindowOutput(kOtherSample, TLineEndStyle::lesLinux), lf.output));
  // The first "-s" is the option and takes "cr"; the second one comes after "--" and is the file.
  const TCliRun cr = Run({"-s", "cr", "--", "-s"});
  EXPECT_EQ(cr.status, 0) << cr.error;
  EXPECT_TRUE(SameBytes(WindowOutput(kOtherSample, TLineEndStyle::lesMacOS), cr.output));
}

// ---- The output is the very file being read.

// Several input blocks, so that the output could overtake the reading if it went to the file
// straight away.
const std::string kBigSample = Repeated(kSample, 3 * 1024 * 1024 + 17);

TEST_F(CliProgramTest, OutputToTheInputPathReplacesItWithTheResult) {
  // The file is larger than 3 MiB. Had the program emptied or overwritten it before reading to the
  // end, part of the text would be missing from the result.
  WriteFileBytes(dir_ / "big.txt", kBigSample);
  const TCliRun run = Run({"big.txt", "-o", "big.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_TRUE(SameBytes(WindowOutput(kBigSample, TLineEndStyle::lesLinux),
                        ReadFileBytes(dir_ / "big.txt")));
  // A temporary file used on the way must be gone after the run.
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "big.txt", "in.txt"}));
}

// Another name of the input is replaced under that name; the name read keeps its content.
TEST_F(CliProgramTest, OutputToAnotherLinkOfTheInput) {
  WriteFileBytes(dir_ / "big.txt", kBigSample);
  // A hard link gives one file two names, so comparing the paths would not reveal that input and
  // output are the same file.
  ASSERT_EQ(::link((dir_ / "big.txt").c_str(), (dir_ / "link.txt").c_str()), 0);
  const TCliRun run = Run({"-s", "crlf", "big.txt", "-o", "link.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_TRUE(SameBytes(WindowOutput(kBigSample, TLineEndStyle::lesWindows),
                        ReadFileBytes(dir_ / "link.txt")));
  EXPECT_TRUE(SameBytes(kBigSample, ReadFileBytes(dir_ / "big.txt")));
}

TEST_F(CliProgramTest, StandardOutputAppendedToTheInput) {
  WriteFileBytes(dir_ / "big.txt", kBigSample);
  TCliSetup setup;
  setup.standard_output = dir_ / "big.txt";
  // Appending puts the result behind the original bytes, so the file should end up as the input
  // followed by its conversion, and the program must stop reading where the original ended.
  setup.append_output = true;
  // Should the output be read back as input, the file would grow without end.
  setup.limits = {{RLIMIT_FSIZE, 4 * kBigSample.size()}};
  // Beyond the limit the system sends SIGXFSZ, which kills a process by default. Ignored, it makes
  // the write fail with EFBIG, so the program can report the failure and exit by itself.
  setup.ignore_file_size_signal = true;
  const TCliRun run = Run({"big.txt"}, setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_TRUE(SameBytes(kBigSample + WindowOutput(kBigSample, TLineEndStyle::lesLinux),
                        ReadFileBytes(dir_ / "big.txt")));
}

// ---- In place.

TEST_F(CliProgramTest, InPlaceConvertsEveryFile) {
  WriteFileBytes(dir_ / "other.txt", kOtherSample);
  const TCliRun run = Run({"-i", "-s", "cr", "in.txt", "other.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(
      SameBytes(WindowOutput(kSample, TLineEndStyle::lesMacOS), ReadFileBytes(dir_ / "in.txt")));
  EXPECT_TRUE(SameBytes(WindowOutput(kOtherSample, TLineEndStyle::lesMacOS),
                        ReadFileBytes(dir_ / "other.txt")));
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "in.txt", "other.txt"}));
}

TEST_F(CliProgramTest, InPlaceGoesOnPastFailuresAndLeavesFailedFilesAlone) {
  // The limit applies to the child. The big file has twice that size, 131072 bytes, while the two
  // samples stay far below it.
  constexpr rlim_t kFileSizeLimit = 64 * 1024;
  const std::string big = Repeated(kOtherSample, 2 * kFileSizeLimit);
  WriteFileBytes(dir_ / "other.txt", kOtherSample);
  WriteFileBytes(dir_ / "big.txt", big);
  TCliSetup setup;
  // The converted big file cannot be written; the small ones can.
  setup.limits = {{RLIMIT_FSIZE, kFileSizeLimit}};
  setup.ignore_file_size_signal = true;
  // The failing files stand between the good ones, so "other.txt" is converted only if the program
  // goes on after both failures. The messages are expected in the order of the arguments.
  const TCliRun run =
      Run({"--in-place", "-s", "crlf", "in.txt", "gone.txt", "big.txt", "other.txt"}, setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error,
            "splitta-cli: cannot read gone.txt: No such file or directory\n"
            "splitta-cli: cannot write big.txt: File too large\n");
  EXPECT_TRUE(
      SameBytes(WindowOutput(kSample, TLineEndStyle::lesWindows), ReadFileBytes(dir_ / "in.txt")));
  EXPECT_TRUE(SameBytes(WindowOutput(kOtherSample, TLineEndStyle::lesWindows),
                        ReadFileBytes(dir_ / "other.txt")));
  // The failed write must leave the original bytes, not a part of the converted text.
  EXPECT_TRUE(SameBytes(big, ReadFileBytes(dir_ / "big.txt")));
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "big.txt", "in.txt", "other.txt"}));
}

// ---- Terminals.

TEST_F(CliProgramTest, NoInputFromATerminalShowsTheUsageInsteadOfWaiting) {
  TCliSetup setup;
  setup.input_is_terminal = true;
  // An option alone does not count as input. The usage then goes to standard error with status 2,
  // whereas --help writes it to standard output with status 0.
  const TCliRun run = Run({"-s", "crlf"}, setup);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.error.starts_with("Usage: splitta-cli")) << run.error;
  EXPECT_EQ(run.output, "");
}

// The progress line is drawn, and cleared again, only on a terminal that can redraw a line,
// for inputs above 8 MiB, and only once a conversion has taken half a second.
struct ProgressCase {
  const char* name;
  std::size_t input_size;
  bool error_is_terminal;
  const char* terminal_type;  // TERM; null: unset
  bool want_progress;
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

// The first case meets every condition, and each other case changes just one thing in it. Exactly
// 8 MiB, 8388608 bytes, is not yet above the threshold and shows nothing.
const ProgressCase kProgressCases[] = {
    {"BigInputOnATerminal", 9 * 1024 * 1024, true, "xterm", true},
    {"BigInputNotOnATerminal", 9 * 1024 * 1024, false, "xterm", false},
    {"ExactlyTheThresholdOnATerminal", 8 * 1024 * 1024, true, "xterm", false},
    {"DumbTerminal", 9 * 1024 * 1024, true, "dumb", false},
    {"TerminalOfNoKnownType", 9 * 1024 * 1024, true, nullptr, false},
};

class CliProgressTest : public CliProgramTest,
                        public ::testing::WithParamInterface<ProgressCase> {};

// The output goes into a FIFO that is read only after a second, so that every run lasts long
// enough for a progress line.
TEST_P(CliProgressTest, ShowsProgressOnlyWhereItCanBeDrawn) {
  const std::string input = Repeated(kSample, GetParam().input_size);
  WriteFileBytes(dir_ / "big.txt", input);
  const std::string fifo = dir_ / "slow.out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opened without blocking, because a plain open of a FIFO for reading waits for a writer, and
  // the program starts only later. With this end open, the program's own open for writing does not
  // have to wait. O_CLOEXEC keeps the descriptor out of the child.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string output;
  std::thread slow_reader([&] {
    // A FIFO holds far less than these inputs produce, so the program fills it and then waits in
    // its write until this pause is over. One second is well above the half second after which
    // progress appears.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::fcntl(reader, F_SETFL, 0);
    char buffer[65536];
    // Blocking mode is restored just before, since a read from a briefly empty FIFO would
    // otherwise return -1 and end the loop early. Now the loop ends when the writer has closed its
    // end and read returns 0.
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) {
      output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(reader);
  });
  TCliSetup setup;
  setup.error_is_terminal = GetParam().error_is_terminal;
  // An entry with "=" sets the variable; the bare name "TERM" removes it from the child's
  // environment.
  setup.environment = {GetParam().terminal_type != nullptr
                           ? std::string("TERM=") + GetParam().terminal_type
                           : std::string("TERM")};
  const TCliRun run = Run({"big.txt", "-o", "slow.out"}, setup);
  // The output string belongs to the thread until it is joined, so it may be compared only
  // afterwards. No ASSERT may stand between the thread's start and this line: returning early
  // would destroy a joinable thread and terminate the test program.
  slow_reader.join();
  EXPECT_EQ(run.status, 0);
  if (GetParam().want_progress) {
    // The sequence returns to the start of the line and erases it to the end. It comes before the
    // file name, and again as the very last bytes, so that nothing of the progress line stays on
    // the screen.
    EXPECT_TRUE(run.error.starts_with("\r\033[Kbig.txt  ")) << testing::HexBytes(run.error);
    EXPECT_NE(run.error.find("%  "), std::string::npos) << "no rate: " << run.error;
    EXPECT_TRUE(run.error.ends_with("\r\033[K")) << testing::HexBytes(run.error);
  } else {
    EXPECT_EQ(run.error, "");
  }
  EXPECT_TRUE(SameBytes(WindowOutput(input, TLineEndStyle::lesLinux), output));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliProgressTest, ::testing::ValuesIn(kProgressCases),
                         CaseName<ProgressCase>);

}  // namespace
}  // namespace splitta::cli
