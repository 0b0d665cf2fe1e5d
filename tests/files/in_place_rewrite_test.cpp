// SPDX-License-Identifier: GPL-3.0-or-later
// Overwriting a file in place, for a file that cannot be replaced: what another program did to
// the file meanwhile survives, and so do the privileges that writing takes from a file.
#include "files/in_place_rewrite.h"
#include "files/file_system.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "files/file_error.h"
#include "files/system_calls.h"
#include "tests/files/replayed_content.h"
#include "tests/support/child_process.h"
#include "tests/support/file_security.h"
#include "tests/support/scratch_dir.h"

namespace splitta::files {
namespace {

using splitta::testing::CapabilitiesOf;
using splitta::testing::kNobodyId;
using splitta::testing::NetBindServiceCapability;
using splitta::testing::ReadFileBytes;
using splitta::testing::RunInChild;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;

const std::string kOld = "the old content. Written by someone.\n";
const std::string kNew = "the old content.\nWritten by someone.\n";

// The state the replacement records once it holds the file: locked, then looked at.
struct stat LockedState(int fd) {
  ::flock(fd, LOCK_EX);
  struct stat state {};
  ::fstat(fd, &state);
  return state;
}

// Runs `body` in a child process that has become nobody.
std::string AsNobody(const std::function<std::string()>& body) {
  splitta::testing::TChildSetup setup;
  setup.drop_to_nobody = true;
  return RunInChild(body, setup).report;
}

constexpr char kRewritten[] = "rewritten";

// How a failure of `problem` is told.
std::string Told(TFileProblem problem) { return TFileError(TFileStep::kWrite, problem, 0).what(); }

// Rewrites the file at `path` with kNew; kRewritten, or how the failure was told.
std::string Rewrite(const std::string& path, const std::function<void(int fd)>& meanwhile = {}) {
  const TFileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return std::strerror(errno);
  const struct stat expected = LockedState(fd.Get());
  if (meanwhile) meanwhile(fd.Get());
  try {
    RewriteInPlace(fd.Get(), expected, ProbeFileSystem(fd.Get()), nullptr,
                   ReplayedContent(kNew.size(), [](const TBlockSink& write) { write(kNew); }));
    return kRewritten;
  } catch (const TFileError& error) {
    return error.what();
  }
}

class InPlaceRewriteTest : public ::testing::Test {
 protected:
  InPlaceRewriteTest() { WriteFileBytes(path_, kOld); }

  TScratchDir dir_;
  const std::string path_ = dir_ / "doc.txt";
};

struct TChangeCase {
  const char* name;
  std::function<void(const std::string& path)> change;
  std::string left;  // what the file holds after the refused rewrite
};

void PrintTo(const TChangeCase& c, std::ostream* out) { *out << c.name; }

class ChangedMeanwhileTest : public InPlaceRewriteTest,
                             public ::testing::WithParamInterface<TChangeCase> {};

// Another program writes to the file after its new content was made from it (an editor that
// does not lock, an append): the rewrite would overwrite that, or keep a tail of it.
TEST_P(ChangedMeanwhileTest, LeavesTheOtherProgramsWork) {
  EXPECT_EQ(Rewrite(path_, [&](int) { GetParam().change(path_); }),
            Told(TFileProblem::kChangedMeanwhile));
  EXPECT_EQ(ReadFileBytes(path_), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedMeanwhileTest,
    ::testing::Values(
        TChangeCase{"Appended",
                    [](const std::string& path) {
                      const TFileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND));
                      ASSERT_EQ(::write(fd.Get(), "More.\n", 6), 6);
                    },
                    kOld + "More.\n"},
        TChangeCase{"Shortened",
                    [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 4), 0); },
                    kOld.substr(0, 4)},
        TChangeCase{"SavedShorter", [](const std::string& path) { WriteFileBytes(path, "Saved."); },
                    "Saved."}),
    [](const auto& change_case) { return std::string(change_case.param.name); });

TEST_F(InPlaceRewriteTest, UnchangedFileTakesTheNewContent) {
  EXPECT_EQ(Rewrite(path_), kRewritten);
  EXPECT_EQ(ReadFileBytes(path_), kNew);
}

mode_t ModeOf(const std::string& path) {
  struct stat state {};
  ::stat(path.c_str(), &state);
  return state.st_mode & 07777;
}

// The kernel takes the set-user-ID and set-group-ID bits from a file that an unprivileged
// owner writes, and its capabilities from a file that anyone writes: the rewrite gives them
// back.
TEST_F(InPlaceRewriteTest, KeepsTheSpecialBitsOfItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to give the file away";
  ASSERT_EQ(::chown(path_.c_str(), kNobodyId, kNobodyId), 0);
  ASSERT_EQ(::chmod(path_.c_str(), 06755), 0);
  EXPECT_EQ(AsNobody([&] { return Rewrite(path_); }), kRewritten);
  EXPECT_EQ(ReadFileBytes(path_), kNew);
  EXPECT_EQ(ModeOf(path_), 06755u);
}

TEST_F(InPlaceRewriteTest, KeepsCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to set capabilities";
  const std::string capability = NetBindServiceCapability();
  if (::setxattr(path_.c_str(), "security.capability", capability.data(), capability.size(), 0) !=
      0) {
    GTEST_SKIP() << "no file capabilities here: " << std::strerror(errno);
  }
  EXPECT_EQ(Rewrite(path_), kRewritten);
  EXPECT_EQ(ReadFileBytes(path_), kNew);
  EXPECT_EQ(CapabilitiesOf(path_), capability);
}

// Root that has given up the right to set file capabilities (a container, a service that drops
// CAP_SETFCAP) could not give them back either.
TEST_F(InPlaceRewriteTest, LeavesACapableFileToRootWithoutTheRightToSetCapabilities) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to set capabilities";
  const std::string capability = NetBindServiceCapability();
  if (::setxattr(path_.c_str(), "security.capability", capability.data(), capability.size(), 0) !=
      0) {
    GTEST_SKIP() << "no file capabilities here: " << std::strerror(errno);
  }
  const auto outcome = RunInChild([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, sets) != 0) return std::string("capget failed");
    sets[CAP_SETFCAP / 32].effective &= ~(1U << (CAP_SETFCAP % 32));
    if (::syscall(SYS_capset, &header, sets) != 0) return std::string("capset failed");
    return Rewrite(path_);
  });
  EXPECT_EQ(outcome.report, Told(TFileProblem::kPrivilegesNotRestorable));
  EXPECT_EQ(ReadFileBytes(path_), kOld);
  EXPECT_EQ(CapabilitiesOf(path_), capability);
}

// Privileges this process could not give back: the file is left as it is.
TEST_F(InPlaceRewriteTest, LeavesAFileWhosePrivilegesItCannotGiveBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a root test runner to give the file away";
  ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
  const std::string capability = NetBindServiceCapability();
  const bool has_capability = ::setxattr(path_.c_str(), "security.capability", capability.data(),
                                         capability.size(), 0) == 0;
  const auto rewrite_as_nobody = [&] { return AsNobody([&] { return Rewrite(path_); }); };
  if (has_capability) {
    EXPECT_EQ(rewrite_as_nobody(), Told(TFileProblem::kPrivilegesNotRestorable)) << "capabilities";
    EXPECT_EQ(ReadFileBytes(path_), kOld);
    EXPECT_EQ(CapabilitiesOf(path_), capability);
    ASSERT_EQ(::removexattr(path_.c_str(), "security.capability"), 0);
  }
  // Set-group-ID of a group nobody is not in, on a file nobody owns and may write.
  ASSERT_EQ(::chown(path_.c_str(), kNobodyId, 0), 0);
  ASSERT_EQ(::chmod(path_.c_str(), 02666), 0);
  EXPECT_EQ(rewrite_as_nobody(), Told(TFileProblem::kPrivilegesNotRestorable)) << "set-group-ID";
  EXPECT_EQ(ReadFileBytes(path_), kOld);
  EXPECT_EQ(ModeOf(path_), 02666u);
}

}  // namespace
}  // namespace splitta::files
