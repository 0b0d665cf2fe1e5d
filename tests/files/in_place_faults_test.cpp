// SPDX-License-Identifier: GPL-3.0-or-later
// An in-place rewrite changes no old byte until it can finish: the room is held where the file
// system cannot allocate ahead, bytes read back from a spool are checked before they are
// written, and a file another program holds locked is left alone at once. What fails after the
// first change says that the file is damaged.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "files/in_place_rewrite.h"
#include "files/output_file.h"
#include "files/system_calls.h"
#include "tests/files/file_outcome.h"
#include "tests/files/replayed_content.h"
#include "tests/files/rewrite_scene.h"
#include "tests/support/byte_diff.h"
#include "tests/support/child_process.h"
#include "tests/support/loop_mount.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_call_faults.h"
#include "tests/support/tmpfs_mount.h"

namespace splitta::files {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::RunInChild;
using splitta::testing::SameBytes;
using splitta::testing::TBtrfsLoopMount;
using splitta::testing::TExt2LoopMount;
using splitta::testing::TInjectedFaults;
using splitta::testing::TScratchDir;
using splitta::testing::TTmpfsMount;
using splitta::testing::WriteFileBytes;
using Names = std::vector<std::string>;

constexpr std::size_t kKiB = 1024;
constexpr unsigned kDeadlineSeconds = 5;

// Text of `size` bytes that differs from any other `fill`.
std::string Text(std::size_t size, char fill) {
  std::string text(size, fill);
  for (std::size_t at = 63; at < size; at += 64) text[at] = '\n';
  return text;
}

// The outcome of rewriting the file at `path` with `content`, by the rewrite alone.
std::string RewriteWith(const std::string& path, const std::string& content) {
  const TFileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  struct stat state {};
  ::fstat(fd.Get(), &state);
  return OutcomeOf([&] {
    RewriteInPlace(fd.Get(), state, ProbeFileSystem(fd.Get()), nullptr,
                   ReplayedContent(content.size(), [&](const TBlockSink& write) {
                     // In several blocks, as a spool hands them on.
                     for (std::size_t at = 0; at < content.size(); at += 16 * kKiB) {
                       write(std::string_view(content).substr(at, 16 * kKiB));
                     }
                   }));
  });
}

// A file system that cannot allocate ahead and claims room it does not have: the new tail,
// written past the old end before anything else, runs into the full disk, and the file is cut
// back to what it was.
TEST(RoomHeldTest, FullDiskWithoutAllocationLeavesTheFileAsItWas) {
  TScratchDir dir;
  const TTmpfsMount small(dir / "small", 256 * kKiB);
  if (!small.Mounted()) GTEST_SKIP() << small.Why();
  const std::string path = dir / "small/doc.txt";
  const std::string old = Text(64 * kKiB, 'o');
  WriteFileBytes(path, old);
  WriteFileBytes(dir / "small/filler", std::string(160 * kKiB, 'f'));

  TInjectedFaults faults;
  faults.FailFallocate(EOPNOTSUPP);
  faults.OverstateFreeRoom();
  EXPECT_EQ(RewriteWith(path, Text(128 * kKiB, 'n')), "system error: No space left on device");
  EXPECT_TRUE(SameBytes(old, ReadFileBytes(path))) << "not a byte of the old file may change";
  EXPECT_EQ(ListDirectory(dir / "small"), (Names{"doc.txt", "filler"}));
}

// The same on ext2, which cannot allocate ahead at all, filled up to the last block.
TEST(RoomHeldTest, FullExt2DiskLeavesTheFileAsItWas) {
  TScratchDir dir;
  const TExt2LoopMount ext2(dir / "ext2", 8 * kKiB * kKiB);
  if (!ext2.Mounted()) GTEST_SKIP() << ext2.Why();
  const std::string path = dir / "ext2/doc.txt";
  const std::string old = Text(256 * kKiB, 'o');
  WriteFileBytes(path, old);
  {
    const TFileDescriptor filler(
        ::open((dir / "ext2/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const std::string block(64 * kKiB, 'f');
    while (::write(filler.Get(), block.data(), block.size()) > 0) {
    }
  }

  TInjectedFaults faults;
  faults.OverstateFreeRoom();
  EXPECT_EQ(RewriteWith(path, Text(512 * kKiB, 'n')), "system error: No space left on device");
  EXPECT_TRUE(SameBytes(old, ReadFileBytes(path))) << "not a byte of the old file may change";
}

// A file with holes (a sparse file) needs blocks for them when it is overwritten, which a file
// system that cannot allocate ahead cannot hold: the rewrite looks at the room first, whether
// the new content ends inside the old length or past it, and leaves the file as it was.
TEST(RoomHeldTest, SparseFileOnAFullDiskWithoutAllocationLeavesTheFileAsItWas) {
  const struct {
    const char* name;
    std::size_t new_size;
  } cases[] = {{"shorter than the old length", 512 * kKiB},
               {"longer than the old length", kKiB * kKiB + 64 * kKiB}};
  for (const auto& [name, new_size] : cases) {
    TScratchDir dir;
    const TTmpfsMount small(dir / "small", 256 * kKiB);
    if (!small.Mounted()) GTEST_SKIP() << small.Why();
    const std::string path = dir / "small/doc.txt";
    // 4 KiB of text, then a hole to 1 MiB: four times the room the disk has.
    std::string old = Text(4 * kKiB, 'o');
    WriteFileBytes(path, old);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kKiB * kKiB)), 0);
    old.resize(kKiB * kKiB, '\0');

    TInjectedFaults faults;
    faults.FailFallocate(EOPNOTSUPP);
    EXPECT_EQ(RewriteWith(path, Text(new_size, 'n')), "system error: No space left on device")
        << name;
    EXPECT_TRUE(SameBytes(old, ReadFileBytes(path))) << name << ": not a byte may change";
  }
}

// Another program appends to the file or cuts it right after its room is held, before the
// first byte is overwritten: the length shows it, and the file keeps what that program did.
TEST(RoomHeldTest, LengthChangedAsTheRoomIsHeldLeavesTheFile) {
  const struct {
    const char* name;
    off_t change;
  } cases[] = {{"appended", 100}, {"cut", -100}};
  for (const auto& [name, change] : cases) {
    TScratchDir dir;
    const std::string path = dir / "doc.txt";
    std::string old = Text(8 * kKiB, 'o');
    WriteFileBytes(path, old);
    old.resize(static_cast<std::size_t>(static_cast<off_t>(old.size()) + change), '\0');

    TInjectedFaults faults;
    faults.ChangeLengthAfterFallocate(change);
    EXPECT_EQ(RewriteWith(path, Text(4 * kKiB, 'n')), "changed meanwhile") << name;
    EXPECT_TRUE(SameBytes(old, ReadFileBytes(path))) << name;
  }
}

// A copy-on-write file system writes every overwritten block anew, and the old ones are freed
// only once the file is whole: the rewrite needs room for the whole new content and then some
// for the file system's own records, which it does not tell ahead, and is refused without it.
TEST(RoomHeldTest, CopyOnWriteNeedsRoomForANewCopy) {
  constexpr std::size_t kMiB = kKiB * kKiB;
  const struct {
    const char* name;
    std::size_t left_free;  // about what the disk has free when the rewrite begins; 0: all
    std::string outcome;
  } cases[] = {{"room for a copy", 0, "done"},
               {"room for the content only", 12 * kMiB, "no room for copy-on-write"}};
  for (const auto& [name, left_free, outcome] : cases) {
    TScratchDir dir;
    const TBtrfsLoopMount btrfs(dir / "btrfs", 64 * kMiB);
    if (!btrfs.Mounted()) GTEST_SKIP() << btrfs.Why();
    const std::string path = dir / "btrfs/doc.txt";
    const std::string old = Text(4 * kMiB, 'o');
    const std::string fresh = Text(4 * kMiB, 'n');
    WriteFileBytes(path, old);
    if (left_free != 0) {
      const TFileDescriptor filler(
          ::open((dir / "btrfs/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
      ::syncfs(filler.Get());
      struct statfs room {};
      ASSERT_EQ(::fstatfs(filler.Get(), &room), 0);
      const std::size_t free_now =
          static_cast<std::size_t>(room.f_bavail) * static_cast<std::size_t>(room.f_bsize);
      ASSERT_GT(free_now, left_free + kMiB) << name << ": the disk is too small for the test";
      ASSERT_EQ(::fallocate(filler.Get(), 0, 0, static_cast<off_t>(free_now - left_free)), 0);
      ::syncfs(filler.Get());
    }
    EXPECT_EQ(RewriteWith(path, fresh), outcome) << name;
    EXPECT_TRUE(SameBytes(outcome == "done" ? fresh : old, ReadFileBytes(path))) << name;
  }
}

// Writes that fail once the overwrite has begun leave a file that is neither old nor new, and
// the failure must say so.
TEST(RoomHeldTest, WritesFailingPartWayReportADamagedFile) {
  TScratchDir dir;
  const std::string path = dir / "doc.txt";
  const std::string fresh = Text(48 * kKiB, 'n');
  WriteFileBytes(path, Text(48 * kKiB, 'o'));

  TInjectedFaults faults;
  faults.FailWritesAfter(20 * kKiB, EIO);
  EXPECT_EQ(RewriteWith(path, fresh), "damaged part-way: Input/output error");
  EXPECT_TRUE(SameBytes(fresh.substr(0, 20 * kKiB), ReadFileBytes(path).substr(0, 20 * kKiB)))
      << "the test means a failure after the first change";
}

// A spool that reads back other bytes than it was given (a faulty driver returning zeros) is
// refused before the file changes.
TEST(ReadBackTest, SpoolThatReadsBackWrongLeavesTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to become nobody";
  TScratchDir dir;
  const std::string old = Text(8 * kKiB, 'o');
  const std::string path = NobodysFileInRootsDirectory(dir / "closed", old);
  EXPECT_EQ(AsNobody([&] {
              TOutputFile output(path);
              if (output.Method() != TOutputFile::TMethod::kRewriteInPlace) {
                return std::string("not rewritten in place");
              }
              output.Append(Text(12 * kKiB, 'n'));
              TInjectedFaults faults;
              faults.ZeroReads();
              return OutcomeOf([&] { output.Commit(); });
            }),
            "read-back differs");
  EXPECT_TRUE(SameBytes(old, ReadFileBytes(path)));
  EXPECT_EQ(ListDirectory(dir / "closed"), Names{"doc.txt"});
}

// Another program holds the file's lock: the output file leaves the file to it instead of
// waiting, though it would rewrite it in place.
class LockedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to become nobody";
    path_ = NobodysFileInRootsDirectory(dir_ / "closed", old_);
    holder_ = TFileDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(holder_) << "cannot open the file to lock it";
    ASSERT_EQ(::flock(holder_.Get(), LOCK_SH), 0);
  }

  TScratchDir dir_;
  const std::string old_ = Text(4 * kKiB, 'o');
  std::string path_;
  TFileDescriptor holder_;  // another program's open file, holding a shared lock
};

TEST_F(LockedFileTest, OutputFileLeavesItAtOnce) {
  EXPECT_EQ(AsNobody(
                [&] {
                  return OutcomeOf([&] {
                    TOutputFile output(path_);
                    output.Append(Text(6 * kKiB, 'n'));
                    output.Commit();
                  });
                },
                kDeadlineSeconds),
            "locked by another program");
  EXPECT_TRUE(SameBytes(old_, ReadFileBytes(path_)));
}

// A program that takes a record lock after the file was opened, as it starts to change it
// itself, keeps the file: the rewrite looks again before its first change.
TEST(RecordLockTest, TakenAfterTheOpenLeavesTheRewrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to become nobody";
  TScratchDir dir;
  const std::string old = Text(4 * kKiB, 'o');
  const std::string path = NobodysFileInRootsDirectory(dir / "closed", old);
  const TFileDescriptor holder(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(holder) << "cannot open the file to lock it later";
  EXPECT_EQ(AsNobody(
                [&] {
                  return OutcomeOf([&] {
                    TOutputFile output(path);
                    output.Append(Text(6 * kKiB, 'n'));
                    // On an open file of its own, which no close of the output's lets go.
                    struct flock lock {};
                    lock.l_type = F_RDLCK;
                    lock.l_whence = SEEK_SET;
                    if (::fcntl(holder.Get(), F_OFD_SETLK, &lock) != 0) {
                      throw std::runtime_error("cannot take the record lock");
                    }
                    output.Commit();
                  });
                },
                kDeadlineSeconds),
            "locked by another program");
  EXPECT_TRUE(SameBytes(old, ReadFileBytes(path)));
}

}  // namespace
}  // namespace splitta::files
