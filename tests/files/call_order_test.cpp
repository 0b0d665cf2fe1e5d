// SPDX-License-Identifier: GPL-3.0-or-later
// The output file and its temporary file take each call only in the state it belongs to: a call
// out of order is a mistake of the caller's, refused before anything is done, and after a
// failure nothing more is taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/output_file.h"
#include "files/system_calls.h"
#include "files/temporary_file.h"
#include "tests/support/scratch_dir.h"

namespace splitta::files {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;
using Names = std::vector<std::string>;
using State = TOutputFile::TState;
using TCall = std::function<void(TOutputFile&)>;

const std::string kOld = "the old content\n";
const std::string kNew = "the new content, longer than the old\n";
const std::string kOthers = "another program's content\n";

// Brings an output that a refused call left as it was to its end, by the calls that its state
// still takes.
void Finish(TOutputFile& output) {
  if (output.State() == State::kWriting) output.Seal();
  if (output.State() == State::kSealed) output.Publish();
}

struct TOrderCase {
  const char* name;
  TCall before;   // the calls made in order
  TCall refused;  // the call out of order
  State state;    // where `before` left the output, and the refused call leaves it
};

const TCall kAppend = [](TOutputFile& output) { output.Append(kNew); };
const TCall kAppendAndSeal = [](TOutputFile& output) {
  output.Append(kNew);
  output.Seal();
};
const TCall kAppendAndCommit = [](TOutputFile& output) {
  output.Append(kNew);
  output.Commit();
};

const TOrderCase kOrderCases[] = {
    {"AppendAfterCommit", kAppendAndCommit, [](TOutputFile& output) { output.Append("more\n"); },
     State::kPublished},
    {"CommitTwice", kAppendAndCommit, [](TOutputFile& output) { output.Commit(); },
     State::kPublished},
    {"CommitWholeAfterCommit", kAppendAndCommit,
     [](TOutputFile& output) {
       output.CommitWhole({"more", "\n"});
     },
     State::kPublished},
    {"FlushDirectoryTwiceIsTaken", kAppendAndCommit, {}, State::kPublished},
    {"AppendAfterSeal", kAppendAndSeal, [](TOutputFile& output) { output.Append("more\n"); },
     State::kSealed},
    {"SealTwice", kAppendAndSeal, [](TOutputFile& output) { output.Seal(); }, State::kSealed},
    {"CommitAfterSeal", kAppendAndSeal, [](TOutputFile& output) { output.Commit(); },
     State::kSealed},
    {"ReadOldContentAfterSeal", kAppendAndSeal,
     [](TOutputFile& output) { output.ReadOldContent(kOld); }, State::kSealed},
    {"KeepModificationTimeAfterSeal", kAppendAndSeal,
     [](TOutputFile& output) {
       output.KeepModificationTime({1, 0});
     },
     State::kSealed},
    {"FlushDirectoryBeforePublish", kAppendAndSeal,
     [](TOutputFile& output) { output.FlushDirectory(); }, State::kSealed},
    {"PublishBeforeSeal", kAppend, [](TOutputFile& output) { output.Publish(); }, State::kWriting},
    {"FlushDirectoryBeforeSeal", kAppend, [](TOutputFile& output) { output.FlushDirectory(); },
     State::kWriting},
    {"PublishTwice", kAppendAndCommit, [](TOutputFile& output) { output.Publish(); },
     State::kPublished},
};

// Whether the output's file exists before it is opened: a replacement, or a new file.
class CallOrderTest : public ::testing::TestWithParam<bool> {
 protected:
  CallOrderTest() {
    if (GetParam()) WriteFileBytes(path_, kOld);
  }

  TScratchDir dir_;
  const std::string path_ = dir_ / "out.txt";
};

TEST_P(CallOrderTest, RefusesACallOutOfOrderAndChangesNothing) {
  for (const TOrderCase& order : kOrderCases) {
    SCOPED_TRACE(order.name);
    if (GetParam())
      WriteFileBytes(path_, kOld);
    else
      ::unlink(path_.c_str());
    TOutputFile output(path_);
    order.before(output);
    ASSERT_EQ(output.State(), order.state);
    if (order.refused) {
      EXPECT_THROW(order.refused(output), std::logic_error);
      EXPECT_EQ(output.State(), order.state);
    } else {
      // The one call a published output takes, as often as the caller likes.
      output.FlushDirectory();
      output.FlushDirectory();
    }
    // Where the new content was not yet in place, it still goes there: the refused call did
    // nothing.
    Finish(output);
    EXPECT_EQ(ReadFileBytes(path_), kNew);
    EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
  }
}

// Another program changes the file, or makes it, while the new content is written: the
// output fails, and takes no call after.
TEST_P(CallOrderTest, TakesNoCallAfterAFailure) {
  const std::vector<std::pair<const char*, TCall>> calls = {
      {"Append", [](TOutputFile& output) { output.Append(kNew); }},
      {"ReadOldContent", [](TOutputFile& output) { output.ReadOldContent(kOld); }},
      {"KeepModificationTime",
       [](TOutputFile& output) {
         output.KeepModificationTime({1, 0});
       }},
      {"Seal", [](TOutputFile& output) { output.Seal(); }},
      {"Publish", [](TOutputFile& output) { output.Publish(); }},
      {"Commit", [](TOutputFile& output) { output.Commit(); }},
      {"CommitWhole", [](TOutputFile& output) { output.CommitWhole({kNew}); }},
      {"FlushDirectory", [](TOutputFile& output) { output.FlushDirectory(); }},
  };
  {
    TOutputFile output(path_);
    output.Append(kNew);
    WriteFileBytes(path_, kOthers);
    try {
      output.Commit();
      FAIL() << "the other program's change was not seen";
    } catch (const TFileError& error) {
      EXPECT_EQ(error.Problem(), TFileProblem::kChangedMeanwhile);
    }
    ASSERT_EQ(output.State(), State::kFailed);
    for (const auto& [name, call] : calls) {
      SCOPED_TRACE(name);
      EXPECT_THROW(call(output), std::logic_error);
      EXPECT_EQ(output.State(), State::kFailed);
    }
  }
  // The temporary name a replacement had by then goes with the output.
  EXPECT_EQ(ReadFileBytes(path_), kOthers);
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
}

INSTANTIATE_TEST_SUITE_P(Targets, CallOrderTest, ::testing::Bool(), [](const auto& existing) {
  return existing.param ? "Replacement" : "NewFile";
});

class TemporaryFileOrderTest : public ::testing::Test {
 protected:
  // Makes the file in the scratch directory and writes `content` into it.
  void Make(TTemporaryFile& file, const std::string& content) {
    file.Create(directory_.Get(), 0644);
    ASSERT_EQ(::write(file.Fd(), content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
  }

  TScratchDir dir_;
  const TFileDescriptor directory_ = OpenDirectoryPath(dir_.Path().c_str());
};

TEST_F(TemporaryFileOrderTest, RefusesEveryCallBeforeCreate) {
  TTemporaryFile file;
  EXPECT_THROW(file.NameTemporarily(), std::logic_error);
  EXPECT_THROW(file.Publish("out.txt"), std::logic_error);
  EXPECT_THROW(file.PublishAsNew("out.txt"), std::logic_error);
  EXPECT_THROW(file.Unname(), std::logic_error);
  EXPECT_EQ(file.State(), TTemporaryFile::TState::kNone);
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{});
}

TEST_F(TemporaryFileOrderTest, RefusesASecondCreateAndKeepsTheFirstFile) {
  TTemporaryFile file;
  Make(file, kNew);
  const int fd = file.Fd();
  EXPECT_THROW(file.Create(directory_.Get(), 0644), std::logic_error);
  EXPECT_EQ(file.Fd(), fd);
  file.Publish("out.txt");
  EXPECT_EQ(ReadFileBytes(dir_ / "out.txt"), kNew);
}

TEST_F(TemporaryFileOrderTest, RefusesEveryCallAfterPublishing) {
  for (const bool as_new : {false, true}) {
    SCOPED_TRACE(as_new ? "published as new" : "published");
    ::unlink((dir_ / "out.txt").c_str());
    TTemporaryFile file;
    Make(file, kNew);
    if (as_new)
      file.PublishAsNew("out.txt");
    else
      file.Publish("out.txt");
    EXPECT_EQ(file.State(), TTemporaryFile::TState::kPublished);
    EXPECT_THROW(file.Publish("again.txt"), std::logic_error);
    EXPECT_THROW(file.PublishAsNew("again.txt"), std::logic_error);
    EXPECT_THROW(file.NameTemporarily(), std::logic_error);
    EXPECT_THROW(file.Unname(), std::logic_error);
    EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
  }
}

// The name to publish under is a directory with something in it, which no rename replaces.
TEST_F(TemporaryFileOrderTest, RefusesEveryCallAfterAFailedPublishAndLeavesNoName) {
  ASSERT_EQ(::mkdir((dir_ / "out.txt").c_str(), 0755), 0);
  WriteFileBytes(dir_ / "out.txt/inside", kOld);
  {
    TTemporaryFile file;
    Make(file, kNew);
    EXPECT_THROW(file.Publish("out.txt"), TFileError);
    EXPECT_EQ(file.State(), TTemporaryFile::TState::kFailed);
    EXPECT_THROW(file.Publish("other.txt"), std::logic_error);
    EXPECT_THROW(file.PublishAsNew("other.txt"), std::logic_error);
    EXPECT_THROW(file.NameTemporarily(), std::logic_error);
  }
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
}

// A Create that fails makes nothing, and may be made again elsewhere (as the spool does).
TEST_F(TemporaryFileOrderTest, TakesCreateAgainAfterAFailedCreate) {
  const TFileDescriptor missing = OpenDirectoryPath((dir_ / "gone").c_str());
  ASSERT_FALSE(missing);
  TTemporaryFile file;
  EXPECT_THROW(file.Create(missing.Get(), 0644), TFileError);
  EXPECT_EQ(file.State(), TTemporaryFile::TState::kNone);
  Make(file, kNew);
  file.Publish("out.txt");
  EXPECT_EQ(ReadFileBytes(dir_ / "out.txt"), kNew);
}

}  // namespace
}  // namespace splitta::files
