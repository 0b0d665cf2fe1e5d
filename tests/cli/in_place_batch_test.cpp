// SPDX-License-Identifier: GPL-3.0-or-later
// Files converted in place that wait to be put in place together.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/file_conversion.h"
#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "files/replacement_batch.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_call_faults.h"

namespace splitta::cli {
namespace {

using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// On a file system without nameless files every waiting file would hold a temporary name, more
// than a signal can be sure to remove: such files are put in place one by one instead.
TEST(InPlaceBatchTest, TemporaryNamesNeverPileUp) {
  const testing::TScratchDir dir;
  constexpr int kFiles = 40;
  std::vector<std::string> names;
  for (int index = 0; index < kFiles; ++index) {
    names.push_back("f" + std::to_string(100 + index) + ".txt");
    WriteFileBytes(dir / names.back(), "Sentence one. Sentence two$$\r\n" + names.back());
  }
  const std::string converted_first =
      conversion::SplitAtDots(conversion::ReadJoinedText(dir / names.front()),
                              conversion::TLineEndStyle::lesLinux) +
      "\n";

  const auto outcome = testing::RunInChild([&] {
    ::signal(SIGTERM, SIG_DFL);
    testing::TInjectedFaults faults;
    faults.RefuseUnnamedFiles();
    files::TReplacementBatch batch([](const std::string&, const files::TFileError&) {});
    for (const std::string& name : names) {
      batch.Add(name, ConvertFileInPlace(dir / name, TConversionSettings{}, batch));
    }
    ::raise(SIGTERM);
    return std::string("still running after the signal");
  });

  EXPECT_EQ(outcome.report, "child killed by signal " + std::to_string(SIGTERM));
  EXPECT_EQ(ListDirectory(dir.Path()), names) << "a temporary name was left behind";
  EXPECT_EQ(ReadFileBytes(dir / names.front()), converted_first);
}

// A file rewritten in place changes no name, so its directory is not flushed: one the user may
// neither list nor write into, which could not be flushed by itself, is no failure.
TEST(InPlaceBatchTest, FileRewrittenInPlaceInADirectoryNobodyMayListIsDone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to become nobody";
  const testing::TScratchDir dir;
  const std::string closed = dir / "closed";
  const std::string path = closed + "/doc.txt";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  WriteFileBytes(path, "Sentence one. Sentence two.\n");
  ASSERT_EQ(::chown(path.c_str(), testing::kNobodyId, testing::kNobodyId), 0);
  const std::string converted = conversion::SplitAtDots(conversion::ReadJoinedText(path),
                                                        conversion::TLineEndStyle::lesLinux) +
                                "\n";
  ASSERT_EQ(::chmod(closed.c_str(), 0111), 0);

  testing::TChildSetup setup;
  setup.drop_to_nobody = true;
  const auto outcome = testing::RunInChild(
      [&] {
        std::string reports;
        files::TReplacementBatch batch(
            [&](const std::string& label, const files::TFileError& error) {
              reports += label + ": " + error.what() + "\n";
            });
        batch.Add(path, ConvertFileInPlace(path, TConversionSettings{}, batch));
        return batch.Publish() ? reports : reports + "not published";
      },
      setup);

  EXPECT_EQ(outcome.report, "");
  ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
  EXPECT_EQ(ReadFileBytes(path), converted);
}

}  // namespace
}  // namespace splitta::cli
