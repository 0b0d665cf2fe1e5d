// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file where a plain create-and-truncate would lose data, through both front ends:
// the window's engine (ReadJoinedText, SplitAtDots, WriteResultText, in a child process) and
// splitta-cli. A failure leaves every file byte for byte as it was; a success converts the
// target and keeps its other names, owner, permissions, access control list and attributes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "files/system_calls.h"
#include "tests/cli/cli_process.h"
#include "tests/support/byte_diff.h"
#include "tests/support/child_process.h"
#include "tests/support/file_security.h"
#include "tests/support/loop_mount.h"
#include "tests/support/no_change_watch.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmpfs_mount.h"

namespace splitta::cli {
namespace {

using conversion::TLineEndStyle;
using testing::kNobodyId;
using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::SameBytes;
using testing::TScratchDir;
using testing::WriteFileBytes;
using Names = std::vector<std::string>;

constexpr std::size_t kSmallDisk = 1024 * 1024;
constexpr rlim_t kFileSizeLimit = 1000 * 1024;  // "ulimit -f 1000"
constexpr TLineEndStyle kStyle = TLineEndStyle::lesWindows;
// Far longer than any case takes, even sanitized on a busy machine.
constexpr unsigned kDeadlineSeconds = 120;
constexpr std::chrono::seconds kDeadline(kDeadlineSeconds);

std::string Repeated(const std::string& text, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes.append(text, 0, std::min(text.size(), size - bytes.size()));
  return bytes;
}

// What the window writes for these input bytes.
std::string Converted(const std::string& input) {
  const TScratchDir dir;
  WriteFileBytes(dir / "in", input);
  return conversion::SplitAtDots(conversion::ReadJoinedText(dir / "in"), kStyle) + "\n";
}

struct stat StatOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path);
  return status;
}

void Chown(const std::string& path, uid_t owner) {
  if (::chown(path.c_str(), owner, owner) != 0) throw std::runtime_error("cannot chown " + path);
}

void Link(const std::string& existing, const std::string& name) {
  if (::link(existing.c_str(), name.c_str()) != 0) throw std::runtime_error("cannot link " + name);
}

void MakeDirectory(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), 0755) != 0 || ::chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot make " + path);
  }
}

// The directory a case works in, and what it mounted there.
struct TScene {
  TScratchDir dir;
  std::optional<testing::TTmpfsMount> disk;
  std::optional<testing::TFuse2fsMount> fuse;
  std::optional<testing::TFusefatMount> fat;
  std::optional<testing::TBindfsMount> bound;
  std::optional<testing::TExt2LoopMount> coarse;
  files::TFileDescriptor lock_holder;  // another program's open file that holds a lock

  std::string operator/(const std::string& name) const { return dir / name; }
  // Mounts a small disk on "disk" (or a ramfs, which cannot allocate ahead); returns why not,
  // or "".
  std::string MountSmallDisk(bool ramfs = false) {
    disk.emplace(dir / "disk", kSmallDisk, ramfs);
    return disk->Mounted() ? "" : disk->Why();
  }
  // Mounts an ext4 image through FUSE (fuse2fs) on "fuse"; returns why not, or "".
  std::string MountFuse2fs() {
    fuse.emplace(dir / "fuse", 8 * kSmallDisk);
    return fuse->Mounted() ? "" : fuse->Why();
  }
  // Mounts "backing" through FUSE (bindfs) on "bound"; returns why not, or "".
  std::string MountBindfs() {
    MakeDirectory(dir / "backing", 0755);
    bound.emplace(dir / "backing", dir / "bound");
    return bound->Mounted() ? "" : bound->Why();
  }
  // Mounts an ext2 image whose timestamps are whole seconds on "coarse"; returns why not, or "".
  std::string MountCoarseTimestamps() {
    coarse.emplace(dir / "coarse", 8 * kSmallDisk);
    return coarse->Mounted() ? "" : coarse->Why();
  }
  // Mounts a FAT image through FUSE (fusefat) on "fat"; returns why not, or "".
  std::string MountFusefat() {
    fat.emplace(dir / "fat", 8 * kSmallDisk);
    return fat->Mounted() ? "" : fat->Why();
  }
};

struct FaultCase {
  const char* name;
  // Makes the files; returns why the case cannot run here, or "".
  std::function<std::string(TScene&)> prepare;
  std::string input;  // empty: the target is converted into itself
  std::string target;
  bool as_nobody = false;
  bool file_size_limit = false;
  // On failure: what the window's engine and the command line say; empty on success.
  std::string failure;
  std::string command_line_failure;
  // What else must hold afterwards.
  std::function<void(const TScene&, const struct stat& before)> check = {};
  // What another program does to the target while the text is converted: the window's engine
  // does it between reading and writing; the command line reads the target's bytes from a
  // pipe into "-o target", and it is done once the program is reading.
  std::function<void(const TScene&)> meanwhile = {};
  // What the target holds after a refusal, when another program changed it; empty: what it
  // held before.
  std::string left = {};
  // The window names its output only when it writes it: a case of something that happens
  // before then applies to the command line alone.
  bool command_line_only = false;
  // The front end can have no change watch, as where a busy desktop has used them up.
  bool without_change_watches = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const std::string kText = "Sentences. Some longer ones, $$ with dollars.\r\nAnd lines.\n";
const std::string kPrecious = "precious report\n";
// Long enough that the command line is reading it when another program steps in.
const std::string kLongText = Repeated(kText, 1024 * 1024);
constexpr std::size_t kReadBeforeTheChange = 256 * 1024;

void Append(const std::string& path, const std::string& bytes) {
  const files::TFileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (!fd || ::write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot append to " + path);
  }
}

// An editor's save: a new file written beside the old one and renamed over it.
void SaveAsEditorsDo(const std::string& path, const std::string& bytes) {
  WriteFileBytes(path + ".new", bytes);
  if (::rename((path + ".new").c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot rename over " + path);
  }
}

// The locks another program may hold on the file: as `flock -s FILE sleep 60` and
// `flock -x FILE sleep 60` do, and a POSIX record lock (fcntl, lockf) on its first byte.
enum class TLock { kShared, kExclusive, kPosix };

// Another program holds a lock on the file. The record lock is one of an open file (F_OFD_SETLK)
// that the children that convert do not share: a lockf lock of the test runner would go as soon
// as it closes any other descriptor of the file, as it does when it reads the file.
void HoldLock(TScene& scene, const std::string& path, TLock kind = TLock::kShared) {
  scene.lock_holder = files::TFileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct flock record {};
  record.l_type = F_RDLCK;
  record.l_whence = SEEK_SET;
  record.l_len = 1;
  const bool locked =
      scene.lock_holder &&
      (kind == TLock::kPosix
           ? ::fcntl(scene.lock_holder.Get(), F_OFD_SETLK, &record) == 0
           : ::flock(scene.lock_holder.Get(), kind == TLock::kShared ? LOCK_SH : LOCK_EX) == 0);
  if (!locked) throw std::runtime_error("cannot lock " + path);
}

const std::string kChangedMeanwhile = "the file changed while it was being converted";

// Another program overwrites the file's bytes in place, keeping its size, as a program that
// updates a record does; within the same second on a file system with coarse timestamps, its
// size and times stay as they were.
const std::string kRewrittenText = Repeated("Other words. ", kLongText.size());
void RewriteKeepingTheSize(const std::string& path) {
  const files::TFileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd || ::pwrite(fd.Get(), kRewrittenText.data(), kRewrittenText.size(), 0) !=
                 static_cast<ssize_t>(kRewrittenText.size())) {
    throw std::runtime_error("cannot rewrite " + path);
  }
}

// Why this machine cannot run a program without change watches, or "".
std::string CannotGiveUpChangeWatches() {
  const auto outcome = testing::RunInChild([] {
    return testing::GiveUpChangeWatches() ? std::string() : std::string("no user namespace");
  });
  return outcome.report;
}

std::string WriteLongDoc(TScene& scene) {
  WriteFileBytes(scene / "doc", kLongText);
  return std::string();
}

const FaultCase kCases[] = {
    // The old file and the new fit on the disk together.
    {"HardLinkedFileOnANearlyFullDisk",
     [](TScene& scene) {
       if (std::string why = scene.MountSmallDisk(); !why.empty()) return why;
       WriteFileBytes(scene / "disk/doc", Repeated("ab.", 360'000));
       Link(scene / "disk/doc", scene / "disk/doc.bak");
       return std::string();
     },
     "", "disk/doc", false, false, "", "",
     [](const TScene& scene, const struct stat&) {
       EXPECT_EQ(ReadFileBytes(scene / "disk/doc.bak"), Repeated("ab.", 360'000));
     }},
    // They do not.
    {"HardLinkedFileOnAFullDisk",
     [](TScene& scene) {
       if (std::string why = scene.MountSmallDisk(); !why.empty()) return why;
       WriteFileBytes(scene / "disk/doc", Repeated("ab.", 450'000));
       Link(scene / "disk/doc", scene / "disk/doc.bak");
       return std::string();
     },
     "", "disk/doc", false, false, "Disk Full", "cannot write disk/doc: No space left on device",
     [](const TScene& scene, const struct stat&) {
       EXPECT_EQ(ReadFileBytes(scene / "disk/doc.bak"), Repeated("ab.", 450'000));
       EXPECT_EQ(ListDirectory(scene / "disk"), (Names{"doc", "doc.bak"}));
     }},
    {"HardLinkedFileKeepsItsOtherName",
     [](TScene& scene) {
       WriteFileBytes(scene / "doc", kText);
       Link(scene / "doc", scene / "doc.bak");
       return std::string();
     },
     "", "doc", false, false, "", "",
     [](const TScene& scene, const struct stat&) {
       EXPECT_EQ(ReadFileBytes(scene / "doc.bak"), kText);
     }},
    {"OneCopyOfFreeSpaceIsEnough",
     [](TScene& scene) {
       if (std::string why = scene.MountSmallDisk(); !why.empty()) return why;
       WriteFileBytes(scene / "disk/doc", Repeated("abc de. ", 400'000));
       return std::string();
     },
     "", "disk/doc", false, false, "", ""},
    {"FailingInputLeavesAHardLinkedOutput",
     [](TScene& scene) {
       MakeDirectory(scene / "adir", 0755);
       WriteFileBytes(scene / "out", kPrecious);
       Link(scene / "out", scene / "out.link");
       return std::string();
     },
     "adir", "out", false, false, "Access denied", "cannot read adir: Is a directory",
     [](const TScene& scene, const struct stat&) {
       EXPECT_EQ(ReadFileBytes(scene / "out.link"), kPrecious);
     }},
    {"LockedDirectoryAndAFileSizeLimit",
     [](TScene& scene) {
       WriteFileBytes(scene / "in.txt", Repeated(kText, 1024 * 1024));
       MakeDirectory(scene / "locked", 0755);
       WriteFileBytes(scene / "locked/out.txt", Repeated(kPrecious, 1'800'000));
       Chown(scene / "locked/out.txt", kNobodyId);
       return std::string();
     },
     "in.txt", "locked/out.txt", true, true, "Disk Full",
     "cannot write locked/out.txt: File too large"},
    {"LockedDirectoryIsWrittenInPlace",
     [](TScene& scene) {
       WriteFileBytes(scene / "in.txt", kText);
       MakeDirectory(scene / "locked", 0755);
       WriteFileBytes(scene / "locked/out.txt", kPrecious);
       Chown(scene / "locked/out.txt", kNobodyId);
       ::chmod((scene / "locked/out.txt").c_str(), 0640);
       return std::string();
     },
     "in.txt", "locked/out.txt", true, false, "", "",
     [](const TScene& scene, const struct stat& before) {
       const struct stat after = StatOf(scene / "locked/out.txt");
       EXPECT_EQ(after.st_ino, before.st_ino);
       EXPECT_EQ(after.st_mode & 07777, 0640u);
     }},
    {"LockedDirectoryOnAFileSystemThatCannotAllocateAhead",
     [](TScene& scene) {
       if (std::string why = scene.MountSmallDisk(true); !why.empty()) return why;
       WriteFileBytes(scene / "in.txt", kText);
       WriteFileBytes(scene / "disk/out.txt", kPrecious);
       Chown(scene / "disk/out.txt", kNobodyId);
       return std::string();
     },
     "in.txt", "disk/out.txt", true, false, "", ""},
    {"StickyDirectoryFileOfAnotherOwner",
     [](TScene& scene) {
       WriteFileBytes(scene / "in.txt", kText);
       MakeDirectory(scene / "sticky", 01777);
       WriteFileBytes(scene / "sticky/out.txt", kPrecious);
       ::chmod((scene / "sticky/out.txt").c_str(), 0666);
       return std::string();
     },
     "in.txt", "sticky/out.txt", true, false, "", "",
     [](const TScene& scene, const struct stat& before) {
       const struct stat after = StatOf(scene / "sticky/out.txt");
       EXPECT_EQ(after.st_uid, 0u);
       EXPECT_EQ(after.st_ino, before.st_ino);
     }},
    {"AccessControlListAndAttributesAreKept",
     [](TScene& scene) {
       WriteFileBytes(scene / "doc", kText);
       // The group may only read, although the mask (the mode's group bits) allows writing.
       if (!testing::SetAccessControl(scene / "doc", "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---") ||
           !testing::SetExtendedAttribute(scene / "doc", "user.origin", "scanner 4")) {
         return std::string("no access control lists or extended attributes here");
       }
       return std::string();
     },
     "", "doc", false, false, "", "",
     [](const TScene& scene, const struct stat&) {
       EXPECT_EQ(testing::AccessControlText(scene / "doc"),
                 "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---");
       EXPECT_EQ(testing::ExtendedAttribute(scene / "doc", "user.origin"), "scanner 4");
     }},
    {"OwnerAndSpecialBitsAreKept",
     [](TScene& scene) {
       WriteFileBytes(scene / "doc", kText);
       Chown(scene / "doc", kNobodyId);
       ::chmod((scene / "doc").c_str(), 04750);
       return std::string();
     },
     "", "doc", false, false, "", "",
     [](const TScene& scene, const struct stat&) {
       const struct stat after = StatOf(scene / "doc");
       EXPECT_EQ(after.st_uid, kNobodyId);
       EXPECT_EQ(after.st_gid, kNobodyId);
       EXPECT_EQ(after.st_mode & 07777, 04750u);
       EXPECT_FALSE(testing::HasExtendedAccessControl(scene / "doc"));
     }},
    // Another program changes the file while it is converted: its change stays.
    {"AppendedWhileConverting",
     WriteLongDoc,
     "",
     "doc",
     false,
     false,
     "Access denied",
     "cannot write doc: " + kChangedMeanwhile,
     {},
     [](const TScene& scene) { Append(scene / "doc", "Late words.\n"); },
     kLongText + "Late words.\n"},
    {"SavedByAnEditorWhileConverting",
     WriteLongDoc,
     "",
     "doc",
     false,
     false,
     "Access denied",
     "cannot write doc: " + kChangedMeanwhile,
     {},
     [](const TScene& scene) { SaveAsEditorsDo(scene / "doc", "Saved by an editor.\n"); },
     "Saved by an editor.\n"},
    {"AppendedWhileConvertingInPlace",
     [](TScene& scene) {
       MakeDirectory(scene / "locked", 0755);
       WriteFileBytes(scene / "locked/doc", kLongText);
       Chown(scene / "locked/doc", kNobodyId);
       return std::string();
     },
     "", "locked/doc", true, false, "Access denied",
     "cannot write locked/doc: " + kChangedMeanwhile,
     [](const TScene& scene, const struct stat& before) {
       EXPECT_EQ(StatOf(scene / "locked/doc").st_ino, before.st_ino);
     },
     [](const TScene& scene) { Append(scene / "locked/doc", "Late words.\n"); },
     kLongText + "Late words.\n"},
    {"NewFileMadeWhileConverting",
     [](TScene& scene) {
       WriteFileBytes(scene / "source", kLongText);
       return std::string();
     },
     "source",
     "new.txt",
     false,
     false,
     "Access denied",
     "cannot write new.txt: " + kChangedMeanwhile,
     {},
     [](const TScene& scene) { WriteFileBytes(scene / "new.txt", "Made meanwhile.\n"); },
     "Made meanwhile.\n",
     true},
    // A file another program has locked is left to it, at once.
    {"LockedByAnotherProgram",
     [](TScene& scene) {
       WriteFileBytes(scene / "in.txt", kText);
       MakeDirectory(scene / "locked", 0755);
       WriteFileBytes(scene / "locked/out.txt", kPrecious);
       Chown(scene / "locked/out.txt", kNobodyId);
       HoldLock(scene, scene / "locked/out.txt");
       return std::string();
     },
     "in.txt", "locked/out.txt", true, false, "Access denied",
     "locked/out.txt: locked by another program"},
    // fuse2fs stores an access control list without applying it to the mode: the permission
    // bits must be set as such, and are checked.
    {"Fuse2fsFileKeepsItsPermissions",
     [](TScene& scene) {
       if (std::string why = scene.MountFuse2fs(); !why.empty()) return why;
       WriteFileBytes(scene / "fuse/doc", kText);
       ::chmod((scene / "fuse/doc").c_str(), 0644);
       return std::string();
     },
     "", "fuse/doc", false, false, "", "",
     [](const TScene& scene, const struct stat&) {
       EXPECT_EQ(StatOf(scene / "fuse/doc").st_mode & 07777, 0644u);
     }},
    {"Fuse2fsOutputKeepsItsPermissions",
     [](TScene& scene) {
       if (std::string why = scene.MountFuse2fs(); !why.empty()) return why;
       WriteFileBytes(scene / "in.txt", kText);
       WriteFileBytes(scene / "fuse/out.txt", kPrecious);
       ::chmod((scene / "fuse/out.txt").c_str(), 0640);
       return std::string();
     },
     "in.txt", "fuse/out.txt", false, false, "", "",
     [](const TScene& scene, const struct stat&) {
       EXPECT_EQ(StatOf(scene / "fuse/out.txt").st_mode & 07777, 0640u);
     }},
    // fusefat has no links, no nameless files, no rename that keeps an existing name and no
    // permission bits, and a file unlinked while open reads back as zeros there: a named
    // temporary renamed over the old file, and a new name claimed by an exclusive create.
    {"FusefatFileIsReplaced",
     [](TScene& scene) {
       if (std::string why = scene.MountFusefat(); !why.empty()) return why;
       WriteFileBytes(scene / "fat/doc", kText);
       return std::string();
     },
     "", "fat/doc", false, false, "", ""},
    {"FusefatOutputIsReplaced",
     [](TScene& scene) {
       if (std::string why = scene.MountFusefat(); !why.empty()) return why;
       WriteFileBytes(scene / "in.txt", kText);
       WriteFileBytes(scene / "fat/out.txt", kPrecious);
       return std::string();
     },
     "in.txt", "fat/out.txt", false, false, "", ""},
    {"FusefatFileSavedByAnEditorWhileConverting",
     [](TScene& scene) {
       if (std::string why = scene.MountFusefat(); !why.empty()) return why;
       WriteFileBytes(scene / "fat/doc", kLongText);
       return std::string();
     },
     "",
     "fat/doc",
     false,
     false,
     "Access denied",
     "cannot write fat/doc: " + kChangedMeanwhile,
     {},
     [](const TScene& scene) { SaveAsEditorsDo(scene / "fat/doc", "Saved by an editor.\n"); },
     "Saved by an editor.\n"},
    {"FusefatNewOutput",
     [](TScene& scene) {
       if (std::string why = scene.MountFusefat(); !why.empty()) return why;
       WriteFileBytes(scene / "in.txt", kText);
       return std::string();
     },
     "in.txt", "fat/new.txt", false, false, "", ""},
    {"FusefatNewFileMadeWhileConverting",
     [](TScene& scene) {
       if (std::string why = scene.MountFusefat(); !why.empty()) return why;
       WriteFileBytes(scene / "source", kLongText);
       return std::string();
     },
     "source",
     "fat/new.txt",
     false,
     false,
     "Access denied",
     "cannot write fat/new.txt: " + kChangedMeanwhile,
     {},
     [](const TScene& scene) { WriteFileBytes(scene / "fat/new.txt", "Made meanwhile.\n"); },
     "Made meanwhile.\n",
     true},
    // Where no watch vouches for the file, its content is compared with what was read.
    {"ChangedBehindAFuseMount",
     [](TScene& scene) {
       if (std::string why = scene.MountBindfs(); !why.empty()) return why;
       WriteFileBytes(scene / "backing/doc", kLongText);
       return std::string();
     },
     "",
     "bound/doc",
     false,
     false,
     "Access denied",
     "cannot write bound/doc: " + kChangedMeanwhile,
     {},
     [](const TScene& scene) { RewriteKeepingTheSize(scene / "backing/doc"); },
     kRewrittenText},
    // A file that must be rewritten in place is compared before its first byte changes.
    {"ChangedBehindAFuseMountInPlace",
     [](TScene& scene) {
       if (std::string why = scene.MountBindfs(); !why.empty()) return why;
       MakeDirectory(scene / "backing/locked", 0755);
       WriteFileBytes(scene / "backing/locked/doc", kLongText);
       Chown(scene / "backing/locked/doc", kNobodyId);
       return std::string();
     },
     "",
     "bound/locked/doc",
     true,
     false,
     "Access denied",
     "cannot write bound/locked/doc: " + kChangedMeanwhile,
     {},
     [](const TScene& scene) { RewriteKeepingTheSize(scene / "backing/locked/doc"); },
     kRewrittenText},
    {"SameSizeWriteWithoutWatchesOnCoarseTimestamps",
     [](TScene& scene) {
       if (std::string why = CannotGiveUpChangeWatches(); !why.empty()) return why;
       if (std::string why = scene.MountCoarseTimestamps(); !why.empty()) return why;
       WriteFileBytes(scene / "coarse/doc", kLongText);
       return std::string();
     },
     "",
     "coarse/doc",
     false,
     false,
     "Access denied",
     "cannot write coarse/doc: " + kChangedMeanwhile,
     {},
     [](const TScene& scene) { RewriteKeepingTheSize(scene / "coarse/doc"); },
     kRewrittenText,
     false,
     true},
    {"PosixLockedFileRewrittenInPlace",
     [](TScene& scene) {
       MakeDirectory(scene / "locked", 0755);
       WriteFileBytes(scene / "locked/doc", kText);
       Chown(scene / "locked/doc", kNobodyId);
       HoldLock(scene, scene / "locked/doc", TLock::kPosix);
       return std::string();
     },
     "", "locked/doc", true, false, "Access denied", "locked/doc: locked by another program"},
    // A file that is replaced rather than rewritten is left alone too.
    {"ExclusivelyLockedFileIsNotReplaced",
     [](TScene& scene) {
       WriteFileBytes(scene / "in.txt", kText);
       WriteFileBytes(scene / "out.txt", kPrecious);
       HoldLock(scene, scene / "out.txt", TLock::kExclusive);
       return std::string();
     },
     "in.txt", "out.txt", false, false, "Access denied", "out.txt: locked by another program"},
    {"PosixLockedFileIsNotReplaced",
     [](TScene& scene) {
       WriteFileBytes(scene / "doc", kText);
       HoldLock(scene, scene / "doc", TLock::kPosix);
       return std::string();
     },
     "", "doc", false, false, "Access denied", "doc: locked by another program"},
};

enum class TFrontEnd { kWindowEngine, kCommandLine };

void PrintTo(TFrontEnd front_end, std::ostream* out) {
  *out << (front_end == TFrontEnd::kWindowEngine ? "window engine" : "command line");
}

struct TOutcome {
  bool converted = false;
  std::string message;  // what the front end said of a failure
};

class ReplacementFaultTest : public ::testing::TestWithParam<std::tuple<FaultCase, TFrontEnd>> {
 protected:
  const FaultCase& Case() const { return std::get<0>(GetParam()); }
  TFrontEnd FrontEnd() const { return std::get<1>(GetParam()); }

  TOutcome RunWindowEngine() {
    testing::TChildSetup setup;
    setup.drop_to_nobody = Case().as_nobody;
    if (Case().file_size_limit) setup.limits.emplace_back(RLIMIT_FSIZE, kFileSizeLimit);
    setup.ignore_file_size_signal = true;
    // A lock waited for instead of tested would hang the run.
    setup.before = [&] {
      ::alarm(kDeadlineSeconds);
      if (Case().without_change_watches && !testing::GiveUpChangeWatches()) ::_exit(126);
    };
    const std::string input = Case().input.empty() ? Case().target : Case().input;
    const auto outcome = testing::RunInChild(
        [&] {
          if (::chdir(scene_.dir.Path().c_str()) != 0) return std::string("cannot chdir");
          const std::string text = conversion::ReadJoinedText(input);
          if (Case().meanwhile) Case().meanwhile(scene_);
          conversion::WriteResultText(Case().target, conversion::SplitAtDots(text, kStyle));
          return std::string("converted");
        },
        setup);
    return {outcome.returned && outcome.report == "converted", outcome.report};
  }

  TOutcome RunCommandLine() {
    testing::TCliSetup setup;
    setup.working_directory = scene_.dir.Path();
    setup.drop_to_nobody = Case().as_nobody;
    setup.without_change_watches = Case().without_change_watches;
    if (Case().file_size_limit) setup.limits.emplace_back(RLIMIT_FSIZE, kFileSizeLimit);
    std::vector<std::string> arguments =
        Case().input.empty()
            ? std::vector<std::string>{"-s", "crlf", "-i", Case().target}
            : std::vector<std::string>{"-s", "crlf", Case().input, "-o", Case().target};
    if (Case().meanwhile) {
      setup.piped_input =
          ReadFileBytes(scene_ / (Case().input.empty() ? Case().target : Case().input));
      setup.input_prefix = kReadBeforeTheChange;
      setup.after_input_prefix = [&] { Case().meanwhile(scene_); };
      arguments = {"-s", "crlf", "-o", Case().target};
    }
    const testing::TCliRun run = testing::TCliProcess(arguments, setup).Wait(kDeadline);
    EXPECT_FALSE(run.timed_out) << "a lock was waited for";
    EXPECT_EQ(run.output, "");
    return {run.status == 0 && run.error.empty(), run.error};
  }

  TScene scene_;
};

TEST_P(ReplacementFaultTest, LosesNothing) {
  if ((Case().as_nobody || Case().target.starts_with("disk/") ||
       Case().target.starts_with("fuse/") || Case().target.starts_with("fat/") ||
       Case().target.starts_with("bound/") || Case().target.starts_with("coarse/")) &&
      ::geteuid() != 0) {
    GTEST_SKIP() << "needs a root test runner";
  }
  if (Case().command_line_only && FrontEnd() == TFrontEnd::kWindowEngine) {
    GTEST_SKIP() << "the window names its output only when it writes it";
  }
  if (const std::string why = Case().prepare(scene_); !why.empty()) GTEST_SKIP() << why;
  const std::string target = scene_ / Case().target;
  const std::string target_directory = target.substr(0, target.rfind('/'));
  const bool existed = ::access(target.c_str(), F_OK) == 0;
  const std::string old_target = existed ? ReadFileBytes(target) : std::string();
  Names old_names = ListDirectory(target_directory);
  const struct stat before = existed ? StatOf(target) : StatOf(target_directory);
  if (!existed) {
    // Made by the other program meanwhile.
    old_names.push_back(Case().target.substr(Case().target.rfind('/') + 1));
    std::sort(old_names.begin(), old_names.end());
  }

  const TOutcome outcome =
      FrontEnd() == TFrontEnd::kWindowEngine ? RunWindowEngine() : RunCommandLine();

  if (Case().failure.empty()) {
    EXPECT_TRUE(outcome.converted) << outcome.message;
    const std::string input =
        Case().input.empty() ? old_target : ReadFileBytes(scene_ / Case().input);
    EXPECT_TRUE(SameBytes(Converted(input), ReadFileBytes(target)));
  } else {
    EXPECT_FALSE(outcome.converted);
    EXPECT_EQ(outcome.message, FrontEnd() == TFrontEnd::kWindowEngine
                                   ? "exception: " + Case().failure
                                   : "splitta-cli: " + Case().command_line_failure + "\n");
    EXPECT_TRUE(SameBytes(Case().left.empty() ? old_target : Case().left, ReadFileBytes(target)));
  }
  EXPECT_EQ(ListDirectory(target_directory), old_names) << "no name may be added or lost";
  if (Case().check) Case().check(scene_, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacementFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(TFrontEnd::kWindowEngine,
                                                              TFrontEnd::kCommandLine)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).name) +
                                  (std::get<1>(param_info.param) == TFrontEnd::kWindowEngine
                                       ? "_Window"
                                       : "_CommandLine");
                         });

// ---- The command line alone.

class CliReplacementTest : public ::testing::Test {
 protected:
  testing::TCliRun Run(const std::vector<std::string>& arguments, testing::TCliSetup setup = {}) {
    setup.working_directory = dir_.Path();
    return testing::RunCli(arguments, setup);
  }

  TScratchDir dir_;
};

// Two runs that rewrite one file in place never mix their bytes: each either converts what the
// other left, or leaves the file to the other without waiting, because it finds it locked or
// sees the other's rewrite land after it opened the file.
TEST_F(CliReplacementTest, InPlaceRunsOnOneFileNeverMix) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner";
  const std::string text = Repeated(kText, 4 * 1024 * 1024);
  const std::string want = Converted(text);  // converting twice changes nothing more
  MakeDirectory(dir_ / "locked", 0755);
  testing::TCliSetup setup;
  setup.working_directory = dir_.Path();
  setup.drop_to_nobody = true;
  for (int round = 0; round < 4; ++round) {
    WriteFileBytes(dir_ / "locked/doc", text);
    Chown(dir_ / "locked/doc", kNobodyId);
    testing::TCliProcess first({"-s", "crlf", "-i", "locked/doc"}, setup);
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * round));
    testing::TCliProcess second({"-s", "crlf", "-i", "locked/doc"}, setup);
    int converted = 0;
    for (testing::TCliProcess* run : {&first, &second}) {
      const testing::TCliRun outcome = run->Wait();
      if (outcome.status == 0) {
        ++converted;
      } else {
        EXPECT_TRUE(outcome.error == "splitta-cli: locked/doc: locked by another program\n" ||
                    outcome.error ==
                        "splitta-cli: cannot write locked/doc: the file changed while it was being "
                        "converted\n")
            << round << ": " << outcome.error;
      }
    }
    EXPECT_GE(converted, 1) << round;
    EXPECT_TRUE(SameBytes(want, ReadFileBytes(dir_ / "locked/doc"))) << "round " << round;
  }
}

// With the disk nearly full, the new contents waiting in a batch are put in place as soon as
// they are what fills it, so that each file needs room for one more copy of itself only.
TEST_F(CliReplacementTest, NearlyFullDiskStillTakesEveryFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner";
  const testing::TTmpfsMount disk(dir_ / "disk", kSmallDisk);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string text = Repeated("abc def\r\n", 40 * 1024);
  std::vector<std::string> arguments = {"-s", "crlf", "-i"};
  for (int index = 0; index < 20; ++index) {
    const std::string name = "disk/f" + std::to_string(10 + index);
    WriteFileBytes(dir_ / name, text);
    arguments.push_back(name);
  }
  // About 60 KiB stay free: room for one new copy, not for twenty.
  WriteFileBytes(dir_ / "disk/filler", std::string(164 * 1024, 'x'));
  const testing::TCliRun run = Run(arguments);
  EXPECT_EQ(run.status, 0) << run.error;
  for (std::size_t index = 3; index < arguments.size(); ++index) {
    EXPECT_TRUE(SameBytes(Converted(text), ReadFileBytes(dir_ / arguments[index])))
        << arguments[index];
  }
}

// With few inodes left, the new files waiting in a batch are what uses them up: they are put in
// place, which frees the old files' inodes, and the next file gets a new one. No file is ever
// overwritten in place for it, where an interruption could leave it half old, half new.
TEST_F(CliReplacementTest, BatchThatUsesUpTheInodesStillReplacesEveryFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner";
  constexpr int kFiles = 30;
  const testing::TTmpfsMount disk(dir_ / "disk", 8 * kSmallDisk, false, kFiles + 10);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  std::vector<std::string> arguments = {"-s", "crlf", "-i"};
  std::vector<ino_t> inodes;
  for (int index = 0; index < kFiles; ++index) {
    const std::string name = "disk/f" + std::to_string(10 + index);
    WriteFileBytes(dir_ / name, kText + name);
    arguments.push_back(name);
    inodes.push_back(StatOf(dir_ / name).st_ino);
  }
  const testing::TCliRun run = Run(arguments);
  EXPECT_EQ(run.status, 0) << run.error;
  for (int index = 0; index < kFiles; ++index) {
    const std::string& name = arguments[3 + static_cast<std::size_t>(index)];
    EXPECT_TRUE(SameBytes(Converted(kText + name), ReadFileBytes(dir_ / name))) << name;
    EXPECT_NE(StatOf(dir_ / name).st_ino, inodes[static_cast<std::size_t>(index)])
        << name << " was overwritten in place";
  }
}

// A file another program holds locked is left to it at once, and the others are converted.
TEST_F(CliReplacementTest, LockedFileInABatchIsLeftAndTheRestConverted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner";
  MakeDirectory(dir_ / "locked", 0755);
  for (const char* name : {"locked/a", "locked/b", "locked/c"}) {
    WriteFileBytes(dir_ / name, kText);
    Chown(dir_ / name, kNobodyId);
  }
  const files::TFileDescriptor holder(::open((dir_ / "locked/b").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.Get(), LOCK_SH), 0);
  testing::TCliSetup setup;
  setup.drop_to_nobody = true;
  const testing::TCliRun run = Run({"-s", "crlf", "-i", "locked/a", "locked/b", "locked/c"}, setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "splitta-cli: locked/b: locked by another program\n");
  EXPECT_TRUE(SameBytes(kText, ReadFileBytes(dir_ / "locked/b")));
  EXPECT_TRUE(SameBytes(Converted(kText), ReadFileBytes(dir_ / "locked/a")));
  EXPECT_TRUE(SameBytes(Converted(kText), ReadFileBytes(dir_ / "locked/c")));
}

// A file rewritten in place waits in $TMPDIR, or in /tmp when $TMPDIR cannot take it.
TEST_F(CliReplacementTest, UnusableTemporaryDirectoryFallsBackToTmp) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner";
  WriteFileBytes(dir_ / "in.txt", kText);
  MakeDirectory(dir_ / "locked", 0755);
  WriteFileBytes(dir_ / "locked/out.txt", kPrecious);
  Chown(dir_ / "locked/out.txt", kNobodyId);
  testing::TCliSetup setup;
  setup.drop_to_nobody = true;
  setup.environment = {"TMPDIR=/nonexistent"};
  const testing::TCliRun run = Run({"-s", "crlf", "in.txt", "-o", "locked/out.txt"}, setup);
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_TRUE(SameBytes(Converted(kText), ReadFileBytes(dir_ / "locked/out.txt")));
}

// Standard output by its other name stays the file the shell opened, which a replacement would
// swap for a new one under the shell's feet.
TEST_F(CliReplacementTest, DevStdoutIsWrittenAsStandardOutput) {
  WriteFileBytes(dir_ / "in.txt", kText);
  WriteFileBytes(dir_ / "log", "before\n");
  const ino_t inode = StatOf(dir_ / "log").st_ino;
  testing::TCliSetup setup;
  setup.standard_output = dir_ / "log";
  setup.append_output = true;
  const testing::TCliRun run = Run({"-s", "crlf", "in.txt", "-o", "/dev/stdout"}, setup);
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(StatOf(dir_ / "log").st_ino, inode);
  EXPECT_TRUE(SameBytes("before\n" + Converted(kText), ReadFileBytes(dir_ / "log")));
}

// The file a dangling link leads to is made only once its content is complete.
TEST_F(CliReplacementTest, DanglingLinkIsNotFollowedWhenTheInputFails) {
  MakeDirectory(dir_ / "adir", 0755);
  ASSERT_EQ(::symlink("made.txt", (dir_ / "link").c_str()), 0);
  const testing::TCliRun failed = Run({"adir", "-o", "link"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(ListDirectory(dir_.Path()), (Names{"adir", "link"}));

  WriteFileBytes(dir_ / "in.txt", kText);
  const testing::TCliRun made = Run({"-s", "crlf", "in.txt", "-o", "link"});
  EXPECT_EQ(made.status, 0) << made.error;
  EXPECT_TRUE(SameBytes(Converted(kText), ReadFileBytes(dir_ / "made.txt")));
  EXPECT_TRUE(S_ISLNK(StatOf(dir_ / "link").st_mode));
}

}  // namespace
}  // namespace splitta::cli
