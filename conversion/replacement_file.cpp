#include "conversion/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "conversion/block_io.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

constexpr std::uint16_t kDiskFull = 101;
constexpr mode_t kNewFileMode = 0666;  // less the umask, which the kernel applies
constexpr mode_t kPrivateMode = 0600;  // until the old file's bits are copied
constexpr int kNameAttempts = 100;

[[noreturn]] void ThrowErrno(int errno_value) { throw TextFileError(IoErrorCodeOf(errno_value)); }

bool IsSymbolicLink(const std::string& path) {
  struct stat link {};
  return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

// The directory part and the last name of a path that does not end with "/".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A hidden name that is unlikely to exist yet; O_EXCL settles the rest.
std::string TemporaryName() {
  static std::uint64_t counter = 0;
  std::uint64_t mix =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 40) ^ ++counter;
  // splitmix64 finaliser, so that neighbouring inputs give unrelated names.
  mix = (mix ^ (mix >> 30)) * 0xbf58476d1ce4e5b9ULL;
  mix = (mix ^ (mix >> 27)) * 0x94d049bb133111ebULL;
  mix ^= mix >> 31;
  char name[32];
  std::snprintf(name, sizeof name, ".splitta-%012llx",
                static_cast<unsigned long long>(mix & 0xffffffffffffULL));
  return name;
}

std::string ResolvedPath(const char* path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

TReplacementFile::TTemporaryEntry::~TTemporaryEntry() {
  if (!name.empty()) ::unlinkat(directory.Get(), name.c_str(), 0);
}

TReplacementFile::TReplacementFile(const std::string& path) {
  // "name/" can never be replaced by a file; let the plain open give its own failure.
  if (path.ends_with('/')) {
    OpenInPlace(path);
    return;
  }

  // Opening the existing file for writing, without truncating it, meets every failure that
  // the plain open would meet: a directory, no write permission, a running program, an
  // immutable or append-only file, a read-only file system.
  TFileDescriptor target(OpenRepeating(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!target) {
    const int open_error = errno;
    if (open_error != ENOENT) ThrowErrno(open_error);
    // A dangling link: the plain open creates the file it points to.
    if (IsSymbolicLink(path)) {
      OpenInPlace(path);
      return;
    }
    const auto [directory, name] = SplitPath(path);
    target_name_ = name;
    // Creating the temporary file fails as creating the target would have.
    if (const int error = CreateTemporary(directory, kNewFileMode); error != 0) ThrowErrno(error);
    return;
  }

  struct stat old {};
  if (::fstat(target.Get(), &old) != 0) ThrowErrno(errno);
  // A device or FIFO cannot be replaced, and replacing one name of a hard-linked file would
  // part it from its other names.
  if (!S_ISREG(old.st_mode) || old.st_nlink > 1) {
    TruncateInPlace(std::move(target), S_ISREG(old.st_mode));
    return;
  }

  std::string resolved = path;
  if (IsSymbolicLink(path)) {
    resolved = ResolvedPath(path.c_str());
    if (resolved.empty()) {
      TruncateInPlace(std::move(target), true);
      return;
    }
  }
  const auto [directory, name] = SplitPath(resolved);
  target_name_ = name;
  if (const int error = CreateTemporary(directory, kPrivateMode); error != 0) {
    // The file is writable but its directory is not: write in place as the plain open would.
    if (error == EACCES || error == EPERM || error == EROFS) {
      TruncateInPlace(std::move(target), true);
      return;
    }
    ThrowErrno(error);
  }
  TakeOwnerAndMode(old.st_uid, old.st_gid, old.st_mode & 07777);
  replaces_existing_ = true;
}

void TReplacementFile::OpenInPlace(const std::string& path) {
  file_ = TFileDescriptor(
      OpenRepeating(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode));
  if (!file_) ThrowErrno(errno);
}

void TReplacementFile::TruncateInPlace(TFileDescriptor target, bool regular) {
  if (regular && ::ftruncate(target.Get(), 0) != 0) ThrowErrno(errno);
  file_ = std::move(target);
}

int TReplacementFile::CreateTemporary(const std::string& directory, mode_t mode) {
  TFileDescriptor directory_fd(OpenRepeating(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory_fd) return errno;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryName();
    const int fd = OpenAtRepeating(directory_fd.Get(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      file_ = TFileDescriptor(fd);
      temporary_.directory = std::move(directory_fd);
      temporary_.name = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void TReplacementFile::TakeOwnerAndMode(uid_t uid, gid_t gid, mode_t mode) {
  struct stat now {};
  if (::fstat(file_.Get(), &now) != 0) ThrowErrno(errno);
  if (now.st_uid != uid || now.st_gid != gid) {
    // Only a privileged process may give a file away; the group alone may still be allowed.
    if (::fchown(file_.Get(), uid, gid) != 0) {
      if (errno != EPERM) ThrowErrno(errno);
      if (::fchown(file_.Get(), static_cast<uid_t>(-1), gid) != 0 && errno != EPERM) {
        ThrowErrno(errno);
      }
    }
  }
  // After the owner, because a change of owner clears the set-user-ID and set-group-ID bits.
  if (::fchmod(file_.Get(), mode) != 0) ThrowErrno(errno);
}

void TReplacementFile::Append(std::string_view block) { WriteBlock(file_.Get(), block); }

void TReplacementFile::Commit() {
  if (WritesInPlace()) {
    file_.Close();
    return;
  }
  // Replacing a file, the data must be on disk before the name points at it, or a crash could
  // leave neither the old text nor the new. A new file puts nothing at risk.
  if (replaces_existing_ && ::fsync(file_.Get()) != 0) throw TextFileError(kDiskFull);
  file_.Close();
  const int directory = temporary_.directory.Get();
  if (::renameat(directory, temporary_.name.c_str(), directory, target_name_.c_str()) != 0) {
    ThrowErrno(errno);
  }
  temporary_.name.clear();
}

}  // namespace splitta::conversion
