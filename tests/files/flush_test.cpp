// SPDX-License-Identifier: GPL-3.0-or-later
// What must reach the disk before success is reported: the directory that holds a replaced
// file's new name, and the bytes of a file rewritten in place. A flush that fails is reported,
// although the new content is in place already.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/in_place_rewrite.h"
#include "files/output_file.h"
#include "files/replacement_batch.h"
#include "files/system_calls.h"
#include "tests/files/file_outcome.h"
#include "tests/files/replayed_content.h"
#include "tests/support/loop_mount.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/tmpfs_mount.h"

namespace splitta::files {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::TInjectedFaults;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;
using Names = std::vector<std::string>;

const std::string kOld = "the old content\n";
const std::string kNew = "the new content, which is in place all the same\n";

class FlushTest : public ::testing::Test {
 protected:
  FlushTest() { WriteFileBytes(path_, kOld); }

  std::string NotFlushed() const {
    return "directory " + dir_.Path() + " not flushed: Input/output error";
  }

  TScratchDir dir_;
  const std::string path_ = dir_ / "out.txt";
  TInjectedFaults faults_;
};

TEST_F(FlushTest, ReplacementReportsItsDirectoryNotFlushed) {
  faults_.FailDirectoryFsync(EIO);
  EXPECT_EQ(OutcomeOf([&] {
              TOutputFile output(path_);
              output.Append(kNew);
              output.Commit();
            }),
            NotFlushed());
  EXPECT_EQ(ReadFileBytes(path_), kNew);
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
}

// A batch flushes each directory once, after the files in it are published, and reports it
// for each of them.
TEST_F(FlushTest, BatchReportsTheDirectoryForEachFile) {
  const std::string other = dir_ / "other.txt";
  WriteFileBytes(other, kOld);
  std::vector<std::string> reports;
  TReplacementBatch batch([&](const std::string& label, const TFileError& error) {
    reports.push_back(label + ": " + OutcomeOf([&] { throw error; }));
  });
  for (const std::string& path : {path_, other}) {
    auto output = std::make_unique<TOutputFile>(path, TOutputOptions{.batch = &batch});
    output->Append(kNew);
    output->Seal();
    batch.Add(path, std::move(output));
  }
  faults_.FailDirectoryFsync(EIO);
  EXPECT_FALSE(batch.Publish());
  EXPECT_EQ(reports,
            (std::vector<std::string>{path_ + ": " + NotFlushed(), other + ": " + NotFlushed()}));
  EXPECT_EQ(ReadFileBytes(path_), kNew);
  EXPECT_EQ(ReadFileBytes(other), kNew);
}

// A batch flushes the new contents of its files with one syncfs of their file system, not one
// flush each, and then their directory once.
TEST_F(FlushTest, BatchFlushesItsFileSystemOnce) {
  TReplacementBatch batch([](const std::string& label, const TFileError& error) {
    ADD_FAILURE() << label << ": " << error.what();
  });
  std::vector<std::string> paths;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    paths.push_back(dir_ / name);
    WriteFileBytes(paths.back(), kOld);
    auto output = std::make_unique<TOutputFile>(paths.back(), TOutputOptions{.batch = &batch});
    output->Append(kNew);
    output->Seal();
    batch.Add(paths.back(), std::move(output));
  }
  faults_.RecordCalls();
  EXPECT_TRUE(batch.Publish());
  const std::vector<std::string> calls = TInjectedFaults::RecordedCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "syncfs"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "fsync"), 1) << "the directory's flush only";
  for (const std::string& path : paths) EXPECT_EQ(ReadFileBytes(path), kNew);
}

// The one syncfs is of the file system that holds the batch's files, and comes before any of
// their names changes: a crash after a rename must not find the new name without its data.
TEST_F(FlushTest, BatchFlushesTheFileSystemOfItsFilesBeforeTheRenames) {
  const testing::TTmpfsMount disk(dir_ / "disk", 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  TReplacementBatch batch([](const std::string& label, const TFileError& error) {
    ADD_FAILURE() << label << ": " << error.what();
  });
  for (const char* name : {"disk/a.txt", "disk/b.txt"}) {
    WriteFileBytes(dir_ / name, kOld);
    auto output = std::make_unique<TOutputFile>(dir_ / name, TOutputOptions{.batch = &batch});
    output->Append(kNew);
    output->Seal();
    batch.Add(name, std::move(output));
  }
  struct stat disk_state {};
  ASSERT_EQ(::stat((dir_ / "disk").c_str(), &disk_state), 0);
  faults_.RecordCalls();
  EXPECT_TRUE(batch.Publish());
  const std::vector<std::string> calls = TInjectedFaults::RecordedCalls();
  const auto flush = std::find(calls.begin(), calls.end(), "syncfs") - calls.begin();
  const auto first_rename = std::find(calls.begin(), calls.end(), "renameat") - calls.begin();
  ASSERT_LT(first_rename, std::ssize(calls)) << "the test means a replacement";
  EXPECT_LT(flush, first_rename) << "flushed before the names change";
  EXPECT_EQ(TInjectedFaults::SyncedFileSystems(), std::vector<dev_t>{disk_state.st_dev});
  EXPECT_EQ(ReadFileBytes(dir_ / "disk/a.txt"), kNew);
  EXPECT_EQ(ReadFileBytes(dir_ / "disk/b.txt"), kNew);
}

// A batch flushes a file system with one syncfs, which never reaches a FUSE daemon: there each
// file is flushed by itself before its rename, and a failed flush keeps the old file.
TEST_F(FlushTest, BatchOnAFuseMountFlushesEachFile) {
  const testing::TFuse2fsMount fuse(dir_ / "fuse", 8 * 1024 * 1024);
  if (!fuse.Mounted()) GTEST_SKIP() << fuse.Why();
  const std::string path = dir_ / "fuse/out.txt";
  WriteFileBytes(path, kOld);
  std::vector<std::string> reports;
  TReplacementBatch batch([&](const std::string& label, const TFileError& error) {
    reports.push_back(label + ": " + OutcomeOf([&] { throw error; }));
  });
  auto output = std::make_unique<TOutputFile>(path, TOutputOptions{.batch = &batch});
  output->Append(kNew);
  output->Seal();
  faults_.FailFsync(EIO);
  batch.Add(path, std::move(output));
  batch.Publish();
  EXPECT_EQ(reports, std::vector<std::string>{path + ": system error: Input/output error"});
  EXPECT_EQ(ReadFileBytes(path), kOld);
  EXPECT_EQ(ListDirectory(dir_ / "fuse"), (Names{"lost+found", "out.txt"}));
}

// The rewrite's own flush: the new bytes are written, but until they are on disk a crash can
// still lose them, so a failed flush is a failed rewrite.
TEST_F(FlushTest, RewriteInPlaceReportsItsFailedFlush) {
  const TFileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
  struct stat state {};
  ASSERT_EQ(::fstat(fd.Get(), &state), 0);
  faults_.FailFsync(EIO);
  EXPECT_EQ(OutcomeOf([&] {
              RewriteInPlace(
                  fd.Get(), state, ProbeFileSystem(fd.Get()), nullptr,
                  ReplayedContent(kNew.size(), [](const TBlockSink& write) { write(kNew); }));
            }),
            "system error: Input/output error");
}

}  // namespace
}  // namespace splitta::files
