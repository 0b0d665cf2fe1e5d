// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-cli under the user's locale: the system's messages in the user's language and
// character set, our own words in English, the same output bytes and the same numbers in every
// locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/byte_diff.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_cases.h"

namespace splitta::cli {
namespace {

using testing::ReadFileBytes;
using testing::RunCli;
using testing::SameBytes;
using testing::TCliRun;
using testing::TCliSetup;
using testing::WriteFileBytes;

// Every kind of byte the rule treats apart, and text in two encodings: UTF-8 (a euro sign, a
// German sharp s) and Latin-1 (a lone 0xE4), which the ISO-8859-1 locale would call "ä".
const std::string kInput =
    "Stra\xC3\x9F"
    "e 1,5 km. Preis$$ 3,50 \xE2\x82\xAC.\r\nGr\xE4"
    "ber.$x\n$$$ Ende. 2.5.\rZ";

struct LocaleCase {
  const char* name;
  const char* locale;
  // How the system words "No space left on device" in this locale, in its character set.
  std::string no_space_words;
};

const LocaleCase kLocales[] = {
    {"C", "C", "No space left on device"},
    // A decimal comma, and "Gerät" in UTF-8.
    {"GermanUtf8", "de_DE.UTF-8",
     "Auf dem Ger\xC3\xA4t ist kein Speicherplatz mehr verf\xC3\xBCgbar"},
    // A decimal comma, and "Gerät" in Latin-1.
    {"GermanLatin1", "de_DE.ISO-8859-1",
     "Auf dem Ger\xE4t ist kein Speicherplatz mehr verf\xFCgbar"},
};

void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }

class CliLocaleTest : public ::testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    const locale_t locale = ::newlocale(LC_ALL_MASK, GetParam().locale, nullptr);
    if (locale == nullptr) {
      GTEST_SKIP() << "the locale " << GetParam().locale
                   << " is not generated on this machine (scripts/install-deps test does it)";
    }
    ::freelocale(locale);
    WriteFileBytes(dir_ / "in.txt", kInput);
  }

  TCliRun Run(const std::vector<std::string>& arguments) {
    TCliSetup setup;
    setup.working_directory = dir_.Path();
    setup.environment = {std::string("LC_ALL=") + GetParam().locale, "LANGUAGE"};
    return RunCli(arguments, setup);
  }

  // The output of the same conversion in the C locale.
  std::string OutputInTheCLocale(const std::string& style) {
    TCliSetup setup;
    setup.working_directory = dir_.Path();
    setup.environment = {"LC_ALL=C", "LANGUAGE"};
    const TCliRun run = RunCli({"-s", style, "in.txt"}, setup);
    EXPECT_EQ(run.status, 0) << run.error;
    return run.output;
  }

  testing::TScratchDir dir_;
};

TEST_P(CliLocaleTest, WritesTheSameBytesAsInTheCLocale) {
  for (const std::string style : {"lf", "crlf", "cr"}) {
    SCOPED_TRACE(style);
    const TCliRun to_stdout = Run({"-s", style, "in.txt"});
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.error;
    EXPECT_EQ(to_stdout.error, "");
    const std::string want = OutputInTheCLocale(style);
    EXPECT_TRUE(SameBytes(want, to_stdout.output));
    const TCliRun to_file = Run({"-s", style, "in.txt", "-o", "out.txt"});
    EXPECT_EQ(to_file.status, 0) << to_file.error;
    EXPECT_TRUE(SameBytes(want, ReadFileBytes(dir_ / "out.txt")));
  }
  // The rule itself, so that a locale that broke both runs alike would not pass.
  EXPECT_TRUE(
      SameBytes("Stra\xC3\x9F"
                "e 1,5 km.\n Preis\n$$ 3,50 \xE2\x82\xAC.\nGr\xE4"
                "ber.\n\n$x\n$$$ Ende.\n 2.\n5.\nZ\n",
                OutputInTheCLocale("lf")));
}

TEST_P(CliLocaleTest, SystemMessagesFollowTheLocaleAndOurWordsStayEnglish) {
  const TCliRun missing = Run({"missing.txt"});
  EXPECT_EQ(missing.status, 1);
  const locale_t locale = ::newlocale(LC_ALL_MASK, GetParam().locale, nullptr);
  ASSERT_NE(locale, nullptr);
  const std::string no_such_file = ::strerror_l(ENOENT, locale);
  ::freelocale(locale);
  EXPECT_EQ(missing.error, "splitta-cli: cannot read missing.txt: " + no_such_file + "\n");

  const TCliRun full = Run({"in.txt", "-o", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(SameBytes("splitta-cli: cannot write /dev/full: " + GetParam().no_space_words + "\n",
                        full.error));
}

INSTANTIATE_TEST_SUITE_P(Locales, CliLocaleTest, ::testing::ValuesIn(kLocales),
                         testing::CaseName<LocaleCase>);

// The rates that progress lines show: "12.5" of "big.txt  40%  12.5 MB/s  0:01 left".
std::vector<std::string> RatesShown(const std::string& progress) {
  std::vector<std::string> rates;
  for (std::size_t end = progress.find(" MB/s"); end != std::string::npos;
       end = progress.find(" MB/s", end + 1)) {
    const std::size_t begin = progress.rfind(' ', end - 1) + 1;
    rates.push_back(progress.substr(begin, end - begin));
  }
  return rates;
}

// Digits, a point, one digit: "12.5".
bool IsDecimalWithPoint(const std::string& number) {
  if (number.size() < 3 || number[number.size() - 2] != '.') return false;
  const std::string digits = number.substr(0, number.size() - 2) + number.back();
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

// The rate of the progress line keeps its decimal point under a locale that writes a comma.
TEST(CliLocaleProgressTest, RateIsWrittenWithADecimalPoint) {
  const char* const kGerman = "de_DE.UTF-8";
  const locale_t locale = ::newlocale(LC_ALL_MASK, kGerman, nullptr);
  if (locale == nullptr) GTEST_SKIP() << "the locale " << kGerman << " is not generated here";
  ::freelocale(locale);
  const testing::TScratchDir dir;
  std::string input;
  while (input.size() < 9 * 1024 * 1024) input += kInput;
  WriteFileBytes(dir / "big.txt", input);
  // The output goes into a FIFO that is read only after a second, so that the run lasts long
  // enough for a progress line with a rate.
  const std::string fifo = dir / "slow.out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::thread slow_reader([reader] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::fcntl(reader, F_SETFL, 0);
    char buffer[65536];
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
    ::close(reader);
  });
  TCliSetup setup;
  setup.working_directory = dir.Path();
  setup.error_is_terminal = true;
  setup.environment = {"TERM=xterm", std::string("LC_ALL=") + kGerman};
  const TCliRun run = RunCli({"big.txt", "-o", "slow.out"}, setup);
  slow_reader.join();
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> rates = RatesShown(run.error);
  EXPECT_FALSE(rates.empty()) << testing::HexBytes(run.error);
  for (const std::string& rate : rates) EXPECT_TRUE(IsDecimalWithPoint(rate)) << rate;
}

}  // namespace
}  // namespace splitta::cli
