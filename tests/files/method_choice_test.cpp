// SPDX-License-Identifier: GPL-3.0-or-later
// The one decision of how an output file is written: each edge of the diagram at the top of
// output_file.cpp, taken from the scene that calls for it, and the content then in place with
// nothing else left behind.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "files/output_file.h"
#include "files/system_calls.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_call_faults.h"

namespace splitta::files {
namespace {

using splitta::testing::kNobodyId;
using splitta::testing::ListDirectory;
using splitta::testing::ReadFileBytes;
using splitta::testing::RunInChild;
using splitta::testing::TChildSetup;
using splitta::testing::TInjectedFaults;
using splitta::testing::TScratchDir;
using splitta::testing::WriteFileBytes;
using Method = TOutputFile::TMethod;
using Reason = TOutputFile::TRewriteReason;
using Names = std::vector<std::string>;

const std::string kOld = "the old content, longer than the new one. It must go.\n";
const std::string kNewHead = "the new content.\n";
const std::string kNewTail = "In two blocks.\n";

std::string MethodName(Method method) {
  switch (method) {
    case Method::kDirect:
      return "direct";
    case Method::kNewFile:
      return "new file";
    case Method::kReplacement:
      return "replacement";
    case Method::kRewriteInPlace:
      return "rewrite in place";
  }
  return "?";
}

std::string ReasonName(Reason reason) {
  switch (reason) {
    case Reason::kNone:
      return "no reason";
    case Reason::kMountPoint:
      return "mount point";
    case Reason::kDirectoryKeepsNames:
      return "directory keeps names";
    case Reason::kStickyDirectory:
      return "sticky directory";
    case Reason::kCannotCreateNames:
      return "cannot create names";
    case Reason::kCannotGiveAway:
      return "cannot give away";
    case Reason::kCannotCarryAttributes:
      return "cannot carry attributes";
  }
  return "?";
}

// What a case builds: the output, where to look afterwards, and how to take it down again.
struct TScene {
  std::string path;                     // the output to write
  std::string directory;                // where afterwards ...
  Names names;                          // ... nothing but these names may be
  std::function<std::string()> result;  // what the output holds afterwards
  std::function<void()> take_down;      // undoes what the scene did beyond files
  std::string skip;                     // why this machine cannot build the scene

  TScene() = default;
  TScene(const TScene&) = delete;
  TScene& operator=(const TScene&) = delete;
  ~TScene() {
    if (take_down) take_down();
  }
};

using TSceneMaker = std::function<void(const TScratchDir& dir, TScene& scene)>;

struct TEdgeCase {
  const char* name;
  TSceneMaker make;
  bool needs_root;  // to set the scene up, or to become nobody
  bool as_nobody;
  Method method;
  Reason reason;
};

void PrintTo(const TEdgeCase& edge, std::ostream* out) { *out << edge.name; }

// An existing file "out.txt" in `directory` holding kOld, owned by `owner`, with `mode`.
std::string OldFile(const std::string& directory, uid_t owner, mode_t mode) {
  const std::string path = directory + "/out.txt";
  WriteFileBytes(path, kOld);
  if ((owner != ::geteuid() && ::chown(path.c_str(), owner, owner) != 0) ||
      ::chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot set up " + path);
  }
  return path;
}

// A directory inside the scratch directory, owned by `owner`, with `mode`.
std::string Directory(const TScratchDir& dir, const char* name, uid_t owner, mode_t mode) {
  const std::string path = dir / name;
  if (::mkdir(path.c_str(), 0700) != 0 || ::chown(path.c_str(), owner, owner) != 0 ||
      ::chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot set up " + path);
  }
  return path;
}

// A file in a directory of its own, read back afterwards through its name.
void FileIn(TScene& scene, const std::string& directory, uid_t owner, mode_t mode) {
  scene.directory = directory;
  scene.path = OldFile(directory, owner, mode);
  scene.names = {"out.txt"};
  scene.result = [path = scene.path] { return ReadFileBytes(path); };
}

// A FIFO with a reader: written at once, and what the reader gets is the result.
void Fifo(const TScratchDir& dir, TScene& scene) {
  scene.directory = dir.Path();
  scene.path = dir / "fifo";
  scene.names = {"fifo"};
  if (::mkfifo(scene.path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO");
  auto reader = std::make_shared<TFileDescriptor>(
      ::open(scene.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  scene.result = [reader] {
    std::string got(4096, '\0');
    const ssize_t size = ::read(reader->Get(), got.data(), got.size());
    got.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return got;
  };
}

void Missing(const TScratchDir& dir, TScene& scene) {
  scene.directory = dir.Path();
  scene.path = dir / "new.txt";
  scene.names = {"new.txt"};
  scene.result = [path = scene.path] { return ReadFileBytes(path); };
}

void Existing(const TScratchDir& dir, TScene& scene) {
  FileIn(scene, dir.Path(), ::geteuid(), 0644);
}

// Another file mounted over the output: the mounted file takes the content.
void MountedOver(const TScratchDir& dir, TScene& scene) {
  FileIn(scene, dir.Path(), 0, 0644);
  const std::string source = dir / "source.txt";
  WriteFileBytes(source, kOld);
  scene.names = {"out.txt", "source.txt"};
  if (::mount(source.c_str(), scene.path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    scene.skip = std::string("cannot bind-mount a file here: ") + std::strerror(errno);
    return;
  }
  scene.take_down = [path = scene.path] { ::umount2(path.c_str(), MNT_DETACH); };
  scene.result = [source] { return ReadFileBytes(source); };
}

// A directory marked append-only (chattr +a): no name in it may go or be replaced.
void AppendOnlyDirectory(const TScratchDir& dir, TScene& scene) {
  FileIn(scene, Directory(dir, "kept", 0, 0755), 0, 0644);
  auto fd = std::make_shared<TFileDescriptor>(
      ::open(scene.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  if (::ioctl(fd->Get(), FS_IOC_GETFLAGS, &flags) != 0) {
    scene.skip = "no file flags on this file system";
    return;
  }
  const int kept = flags | FS_APPEND_FL;
  if (::ioctl(fd->Get(), FS_IOC_SETFLAGS, &kept) != 0) {
    scene.skip = std::string("cannot mark a directory append-only: ") + std::strerror(errno);
    return;
  }
  scene.take_down = [fd, flags] { ::ioctl(fd->Get(), FS_IOC_SETFLAGS, &flags); };
}

// Root's sticky directory open to all, and root's file that anyone may write.
void StickyDirectory(const TScratchDir& dir, TScene& scene) {
  FileIn(scene, Directory(dir, "sticky", 0, 01777), 0, 0666);
}

// Root's directory, where nobody may make no name, and nobody's file.
void ClosedDirectory(const TScratchDir& dir, TScene& scene) {
  FileIn(scene, Directory(dir, "closed", 0, 0755), kNobodyId, 0644);
}

// A directory nobody may write, and root's file that anyone may write: a new file of nobody's
// cannot be given to root.
void StrangersFile(const TScratchDir& dir, TScene& scene) {
  FileIn(scene, Directory(dir, "open", kNobodyId, 0755), 0, 0666);
}

// Nobody's file carrying an attribute in the security namespace, which only a privileged
// process may set: a new file of nobody's cannot carry it.
void PrivilegedAttribute(const TScratchDir& dir, TScene& scene) {
  FileIn(scene, Directory(dir, "own", kNobodyId, 0755), kNobodyId, 0644);
  constexpr char kLabel[] = "set by an administrator";
  if (::setxattr(scene.path.c_str(), "security.splitta-test", kLabel, sizeof kLabel, 0) != 0) {
    scene.skip = std::string("no security attributes here: ") + std::strerror(errno);
  }
}

// Each edge with nameless temporary files, and with named ones as on file systems that cannot
// make nameless files: a name made on the way must be gone again.
class MethodChoiceTest : public ::testing::TestWithParam<std::tuple<TEdgeCase, bool>> {
 protected:
  TScratchDir dir_;
};

std::string EdgeName(const ::testing::TestParamInfo<MethodChoiceTest::ParamType>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) ? "Named" : "Unnamed");
}

TEST_P(MethodChoiceTest, TakesItsEdgeAndPutsTheContentInPlace) {
  const auto& [edge, named_temporaries] = GetParam();
  if (edge.needs_root && ::geteuid() != 0) {
    GTEST_SKIP() << "needs a root test runner to set the scene up";
  }
  TScene scene;
  edge.make(dir_, scene);
  if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;

  TChildSetup setup;
  setup.drop_to_nobody = edge.as_nobody;
  const auto outcome = RunInChild(
      [&] {
        TInjectedFaults faults;
        if (named_temporaries) faults.RefuseUnnamedFiles();
        TOutputFile output(scene.path);
        const std::string taken =
            MethodName(output.Method()) + ", " + ReasonName(output.RewriteReason());
        output.Append(kNewHead);
        output.Append(kNewTail);
        output.Commit();
        return taken;
      },
      setup);
  ASSERT_TRUE(outcome.returned) << outcome.report;
  EXPECT_EQ(outcome.report, MethodName(edge.method) + ", " + ReasonName(edge.reason));
  EXPECT_EQ(scene.result(), kNewHead + kNewTail);
  EXPECT_EQ(ListDirectory(scene.directory), scene.names);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, MethodChoiceTest,
    ::testing::Combine(
        ::testing::Values(
            TEdgeCase{"Fifo", Fifo, false, false, Method::kDirect, Reason::kNone},
            TEdgeCase{"Missing", Missing, false, false, Method::kNewFile, Reason::kNone},
            TEdgeCase{"Existing", Existing, false, false, Method::kReplacement, Reason::kNone},
            TEdgeCase{"StrangersFileAsRoot", StrangersFile, true, false, Method::kReplacement,
                      Reason::kNone},
            TEdgeCase{"MountPoint", MountedOver, true, false, Method::kRewriteInPlace,
                      Reason::kMountPoint},
            TEdgeCase{"AppendOnlyDirectory", AppendOnlyDirectory, true, false,
                      Method::kRewriteInPlace, Reason::kDirectoryKeepsNames},
            TEdgeCase{"StickyDirectory", StickyDirectory, true, true, Method::kRewriteInPlace,
                      Reason::kStickyDirectory},
            TEdgeCase{"ClosedDirectory", ClosedDirectory, true, true, Method::kRewriteInPlace,
                      Reason::kCannotCreateNames},
            TEdgeCase{"StrangersFile", StrangersFile, true, true, Method::kRewriteInPlace,
                      Reason::kCannotGiveAway},
            TEdgeCase{"PrivilegedAttribute", PrivilegedAttribute, true, true,
                      Method::kRewriteInPlace, Reason::kCannotCarryAttributes}),
        ::testing::Bool()),
    EdgeName);

}  // namespace
}  // namespace splitta::files
