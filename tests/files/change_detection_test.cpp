// SPDX-License-Identifier: GPL-3.0-or-later
// What another program does to the output while its new content is prepared survives: an
// append or an editor's save is seen by the file's inode, size and times where no watch can be
// had or its events were lost, and by its content where no watch can be had; a file made under a
// new output's name is not replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "files/change_watch.h"
#include "files/output_file.h"
#include "files/system_calls.h"
#include "tests/files/file_outcome.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/test_cases.h"

namespace splitta::files {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::TInjectedFaults;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;
using Names = std::vector<std::string>;

const std::string kOld = "the old content\n";
const std::string kNew = "the new content\n";

void Append(const std::string& path) {
  const TFileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  ASSERT_EQ(::write(fd.Get(), "more\n", 5), 5);
}

// As editors save: a new file, renamed over the old one.
void SaveOver(const std::string& path) {
  WriteFileBytes(path + ".saving", "saved by an editor\n");
  ASSERT_EQ(::rename((path + ".saving").c_str(), path.c_str()), 0);
}

struct TChangeCase {
  const char* name;
  std::function<void(const std::string& path)> change;
  std::string left;  // what the file holds afterwards
};

void PrintTo(const TChangeCase& change, std::ostream* out) { *out << change.name; }

class UnwatchedChangeTest : public ::testing::TestWithParam<TChangeCase> {
 protected:
  void SetUp() override {
    WriteFileBytes(path_, kOld);
    faults_.FailWatches();
    read_fd_ = TFileDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    directory_fd_ = TFileDescriptor(::open(dir_.Path().c_str(), O_PATH | O_DIRECTORY));
  }

  void ExpectTheOtherProgramsFile() {
    EXPECT_EQ(ReadFileBytes(path_), GetParam().left);
    EXPECT_EQ(ListDirectory(dir_.Path()), Names{"out.txt"});
  }

  TScratchDir dir_;
  const std::string path_ = dir_ / "out.txt";
  TInjectedFaults faults_;
  TFileDescriptor read_fd_;
  TFileDescriptor directory_fd_;
};

// Changed after the output was opened: the rename would lose it.
TEST_P(UnwatchedChangeTest, ChangeAfterOpeningIsNotReplaced) {
  EXPECT_EQ(OutcomeOf([&] {
              TOutputFile output(path_);
              ASSERT_EQ(output.Method(), TOutputFile::TMethod::kReplacement);
              output.Append(kNew);
              GetParam().change(path_);
              output.Commit();
            }),
            "changed meanwhile");
  ExpectTheOtherProgramsFile();
}

// Changed after the new content was read from it, before the output was opened: the state
// when it was read is what counts.
TEST_P(UnwatchedChangeTest, ChangeSinceTheReadIsNotReplaced) {
  TChangeWatch read(read_fd_.Get(), directory_fd_.Get(), "out.txt");
  ASSERT_FALSE(read.Active()) << "the test needs a watch that cannot be had";
  GetParam().change(path_);
  EXPECT_EQ(OutcomeOf([&] {
              TOutputFile output(path_, {.read_watch = &read});
              output.Append(kNew);
              output.Commit();
            }),
            "changed meanwhile");
  ExpectTheOtherProgramsFile();
}

INSTANTIATE_TEST_SUITE_P(Changes, UnwatchedChangeTest,
                         ::testing::Values(TChangeCase{"Append", Append, kOld + "more\n"},
                                           TChangeCase{"EditorsSave", SaveOver,
                                                       "saved by an editor\n"}),
                         splitta::testing::CaseName<TChangeCase>);

// Where no watch can be had, the file's content is compared too: the bytes that the caller read
// and handed over, against a fresh read before the rename. Handed-over bytes that the file does
// not hold refuse it though its state is as it was; the bytes it holds let it through.
TEST(UnwatchedContentTest, HandedOverContentIsWhatIsCompared) {
  const struct {
    std::string handed_over;
    std::string outcome;
    std::string left;
  } cases[] = {{kOld, "done", kNew}, {"the odd content\n", "changed meanwhile", kOld}};
  for (const auto& [handed_over, outcome, left] : cases) {
    const TScratchDir dir;
    const std::string path = dir / "out.txt";
    WriteFileBytes(path, kOld);
    TInjectedFaults faults;
    faults.FailWatches();
    EXPECT_EQ(OutcomeOf([&] {
                TOutputFile output(path, {.old_content_follows = true});
                output.ReadOldContent(handed_over);
                output.Append(kNew);
                output.Commit();
              }),
              outcome)
        << handed_over;
    EXPECT_EQ(ReadFileBytes(path), left);
    EXPECT_EQ(ListDirectory(dir.Path()), Names{"out.txt"});
  }
}

struct TNameCase {
  const char* name;
  std::function<void(const TScratchDir& dir)> act;  // what another program does meanwhile
  bool seen;
};

void PrintTo(const TNameCase& name_case, std::ostream* out) { *out << name_case.name; }

// A file whose name another program took away after it was opened, before the watch began:
// nothing happens to the watched file itself any more, and only the watch of its directory can
// tell that another file took the name meanwhile, made there or moved in from elsewhere.
class NameTakenMeanwhileTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(NameTakenMeanwhileTest, IsSeenByTheDirectorysWatch) {
  const TScratchDir dir;
  const std::string path = dir / "out.txt";
  WriteFileBytes(path, kOld);
  const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const TFileDescriptor directory(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(::unlink(path.c_str()), 0);
  TChangeWatch watch(file.Get(), directory.Get(), "out.txt");
  if (!watch.Active()) GTEST_SKIP() << "no change watch can be had here";
  ASSERT_FALSE(watch.SawChange());
  GetParam().act(dir);
  EXPECT_EQ(watch.SawChange(), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTakenMeanwhileTest,
    ::testing::Values(
        TNameCase{"MadeUnderTheName",
                  [](const TScratchDir& dir) { WriteFileBytes(dir / "out.txt", kNew); }, true},
        TNameCase{"MovedInUnderTheName",
                  [](const TScratchDir& dir) {
                    WriteFileBytes(dir / "elsewhere/out.txt", kNew);
                    ASSERT_EQ(
                        ::rename((dir / "elsewhere/out.txt").c_str(), (dir / "out.txt").c_str()),
                        0);
                  },
                  true},
        TNameCase{"MadeUnderAnotherName",
                  [](const TScratchDir& dir) { WriteFileBytes(dir / "other.txt", kNew); }, false}),
    splitta::testing::CaseName<TNameCase>);

// How many events a watch's queue holds.
long QueuedEventLimit() {
  return std::stol(ReadFileBytes("/proc/sys/fs/inotify/max_queued_events"));
}

// Names made and removed beside the output by other programs, more than the watch's queue
// holds: the events that told of the file itself might be among those lost.
void OverflowTheWatch(const std::string& directory, long queued_event_limit) {
  const std::string name = directory + "/unrelated";
  // Each round queues two events, a creation and a removal.
  for (long round = 0; round <= queued_event_limit / 2; ++round) {
    TFileDescriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ::unlink(name.c_str());
  }
}

struct TOverflowCase {
  const char* name;
  bool append_afterwards;  // another program appends to the file after the events were lost
  std::string outcome;
  std::string left;
};

void PrintTo(const TOverflowCase& overflow, std::ostream* out) { *out << overflow.name; }

// The watch's queue overflowed: it can no longer tell whether the file changed, and the file is
// judged as where no watch can be had, by its inode, size and times; a lost event is no change.
class OverflowedWatchTest : public ::testing::TestWithParam<TOverflowCase> {};

TEST_P(OverflowedWatchTest, FallsBackToTheFilesState) {
  const long queued_event_limit = QueuedEventLimit();
  if (queued_event_limit > 1'000'000) GTEST_SKIP() << "inotify's queue is too long to fill";
  const TScratchDir dir;
  const std::string path = dir / "out.txt";
  WriteFileBytes(path, kOld);
  EXPECT_EQ(OutcomeOf([&] {
              TOutputFile output(path);
              ASSERT_EQ(output.Method(), TOutputFile::TMethod::kReplacement);
              output.Append(kNew);
              OverflowTheWatch(dir.Path(), queued_event_limit);
              if (GetParam().append_afterwards) Append(path);
              output.Commit();
            }),
            GetParam().outcome);
  EXPECT_EQ(ReadFileBytes(path), GetParam().left);
  EXPECT_EQ(ListDirectory(dir.Path()), Names{"out.txt"});
}

INSTANTIATE_TEST_SUITE_P(Overflows, OverflowedWatchTest,
                         ::testing::Values(TOverflowCase{"Untouched", false, "done", kNew},
                                           TOverflowCase{"AppendedAfterwards", true,
                                                         "changed meanwhile", kOld + "more\n"}),
                         splitta::testing::CaseName<TOverflowCase>);

// Whether the temporary file is nameless or has a hidden name until it is published.
class NewFileMadeMeanwhileTest : public ::testing::TestWithParam<bool> {
 protected:
  TScratchDir dir_;
  const std::string path_ = dir_ / "new.txt";
  TInjectedFaults faults_;
};

// Another program makes the file while the new one is written: its file stays.
TEST_P(NewFileMadeMeanwhileTest, KeepsTheOtherProgramsFile) {
  if (GetParam()) faults_.RefuseUnnamedFiles();
  EXPECT_EQ(OutcomeOf([&] {
              TOutputFile output(path_);
              ASSERT_EQ(output.Method(), TOutputFile::TMethod::kNewFile);
              ASSERT_EQ(output.HoldsANamedTemporary(), GetParam());
              output.Append(kNew);
              WriteFileBytes(path_, "made by another program\n");
              output.Commit();
            }),
            "changed meanwhile");
  EXPECT_EQ(ReadFileBytes(path_), "made by another program\n");
  EXPECT_EQ(ListDirectory(dir_.Path()), Names{"new.txt"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, NewFileMadeMeanwhileTest, ::testing::Bool(),
                         [](const auto& named) { return named.param ? "Named" : "Unnamed"; });

}  // namespace
}  // namespace splitta::files
