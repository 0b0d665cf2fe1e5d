// SPDX-License-Identifier: GPL-3.0-or-later
// Files converted in place that wait to be put in place together.
#include <signal.h>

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

}  // namespace
}  // namespace splitta::cli
