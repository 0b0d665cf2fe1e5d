// SPDX-License-Identifier: GPL-3.0-or-later
// Running out of inodes or descriptors while the new file is made is no reason to overwrite
// the old file in place: the failure stands and the file stays as it was, or, with a batch of
// replacements waiting, they are put in place first, which frees what they held, and the step
// is tried once more.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "files/replacement_batch.h"
#include "tests/files/file_outcome.h"
#include "tests/support/byte_diff.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/test_cases.h"
#include "tests/support/tmpfs_mount.h"

namespace splitta::files {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::SameBytes;
using splitta::testing::TInjectedFaults;
using splitta::testing::TScratchDir;
using splitta::testing::TTmpfsMount;
using splitta::testing::WriteFileBytes;
using Names = std::vector<std::string>;

const std::string kOld = "the old content\n";
const std::string kNew = "the new content, a little longer\n";

struct TTransientCase {
  const char* name;
  int error;
  bool named_temporary;  // on a file system without nameless files
};

void PrintTo(const TTransientCase& transient, std::ostream* out) { *out << transient.name; }

class TransientFailureTest : public ::testing::TestWithParam<TTransientCase> {
 protected:
  void SetUp() override {
    WriteFileBytes(first_, kOld);
    WriteFileBytes(second_, kOld);
    if (GetParam().named_temporary) faults_.RefuseUnnamedFiles();
  }

  // The outcome of writing kNew into `path`, and the method chosen if it was opened.
  std::string Write(const std::string& path, TReplacementBatch* batch = nullptr) {
    std::string method = "not opened";
    const std::string outcome = OutcomeOf([&] {
      TOutputFile output(path, {.batch = batch});
      method = output.Method() == TOutputFile::TMethod::kReplacement ? "replaced" : "other";
      output.Append(kNew);
      output.Commit();
    });
    return method + ", " + outcome;
  }

  // A batch that holds `first_` sealed with kNew, waiting.
  void HoldFirstIn(TReplacementBatch& batch) {
    auto waiting = std::make_unique<TOutputFile>(first_, TOutputOptions{.batch = &batch});
    waiting->Append(kNew);
    waiting->Seal();
    batch.Add("first", std::move(waiting));
    ASSERT_FALSE(batch.Empty()) << "the batch must hold the file for the test to mean anything";
    ASSERT_EQ(ReadFileBytes(first_), kOld);
  }

  std::string SystemError() const {
    return std::string("system error: ") + std::strerror(GetParam().error);
  }

  TScratchDir dir_;
  const std::string first_ = dir_ / "first.txt";
  const std::string second_ = dir_ / "second.txt";
  TInjectedFaults faults_;
  std::vector<std::string> reports_;
  TReplacementBatch batch_{[this](const std::string& label, const TFileError& error) {
    reports_.push_back(label + ": " + error.what());
  }};
};

TEST_P(TransientFailureTest, FailsAndLeavesTheFileWithoutAnOverwrite) {
  faults_.FailTemporaryFiles(dir_.Path(), GetParam().error);
  EXPECT_EQ(Write(second_), "not opened, " + SystemError());
  EXPECT_EQ(ReadFileBytes(second_), kOld);
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"first.txt", "second.txt"}));
}

// A file system without nameless files has its replacements published at once instead of
// waiting, so only nameless ones wait in a batch.
class WaitingBatchTest : public TransientFailureTest {};

TEST_P(WaitingBatchTest, PublishesTheWaitingBatchAndTriesOnceMore) {
  HoldFirstIn(batch_);
  faults_.FailTemporaryFiles(dir_.Path(), GetParam().error, 1);
  EXPECT_EQ(Write(second_, &batch_), "replaced, done");
  EXPECT_TRUE(batch_.Empty());
  EXPECT_EQ(ReadFileBytes(first_), kNew);
  EXPECT_EQ(ReadFileBytes(second_), kNew);
  EXPECT_EQ(reports_, std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"first.txt", "second.txt"}));
}

TEST_P(WaitingBatchTest, FailsWhenTheSecondTryFailsToo) {
  HoldFirstIn(batch_);
  faults_.FailTemporaryFiles(dir_.Path(), GetParam().error);
  EXPECT_EQ(Write(second_, &batch_), "not opened, " + SystemError());
  EXPECT_EQ(ReadFileBytes(first_), kNew) << "the waiting file is put in place all the same";
  EXPECT_EQ(ReadFileBytes(second_), kOld);
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"first.txt", "second.txt"}));
}

// The disk fills up while the new file is written: publishing the waiting batch frees the
// blocks of the files it replaces, and what did not fit is written once more.
TEST(FullDiskTest, WritingTheNewFilePublishesTheBatchAndWritesOnceMore) {
  constexpr std::size_t kKiB = 1024;
  TScratchDir dir;
  const TTmpfsMount small(dir / "small", 256 * kKiB);
  if (!small.Mounted()) GTEST_SKIP() << small.Why();
  const std::string first = dir / "small/first.txt";
  const std::string second = dir / "small/second.txt";
  WriteFileBytes(first, std::string(96 * kKiB, 'o'));
  WriteFileBytes(second, std::string(16 * kKiB, 'o'));

  std::vector<std::string> reports;
  TReplacementBatch batch([&](const std::string& label, const TFileError& error) {
    reports.push_back(label + ": " + error.what());
  });
  auto waiting = std::make_unique<TOutputFile>(first, TOutputOptions{.batch = &batch});
  waiting->Append(std::string(96 * kKiB, 'n'));
  waiting->Seal();
  batch.Add("first", std::move(waiting));
  ASSERT_FALSE(batch.Empty());

  // 64 KiB more do not fit beside the old and the new first file and the old second one.
  const std::string block(16 * kKiB, 'n');
  EXPECT_EQ(OutcomeOf([&] {
              TOutputFile output(second, {.batch = &batch});
              for (int count = 0; count < 4; ++count) output.Append(block);
              output.Commit();
            }),
            "done");
  EXPECT_TRUE(batch.Empty());
  EXPECT_TRUE(SameBytes(std::string(96 * kKiB, 'n'), ReadFileBytes(first)));
  EXPECT_TRUE(SameBytes(std::string(64 * kKiB, 'n'), ReadFileBytes(second)));
  EXPECT_EQ(reports, std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(dir / "small"), (Names{"first.txt", "second.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Failures, TransientFailureTest,
                         ::testing::Values(TTransientCase{"NoSpaceUnnamed", ENOSPC, false},
                                           TTransientCase{"NoSpaceNamed", ENOSPC, true},
                                           TTransientCase{"NoDescriptorUnnamed", EMFILE, false},
                                           TTransientCase{"NoDescriptorNamed", EMFILE, true}),
                         splitta::testing::CaseName<TTransientCase>);

INSTANTIATE_TEST_SUITE_P(Failures, WaitingBatchTest,
                         ::testing::Values(TTransientCase{"NoSpace", ENOSPC, false},
                                           TTransientCase{"NoDescriptor", EMFILE, false}),
                         splitta::testing::CaseName<TTransientCase>);

}  // namespace
}  // namespace splitta::files
