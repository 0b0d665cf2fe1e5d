#include "conversion/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "conversion/block_io.h"
#include "conversion/file_attributes.h"
#include "conversion/in_place_rewrite.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

constexpr std::uint16_t kDiskFull = 101;
constexpr mode_t kNewFileMode = 0666;  // less the umask, which the kernel applies
constexpr mode_t kPrivateMode = 0600;  // until the old file's permissions are copied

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

std::string ResolvedPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

TFileDescriptor OpenDirectory(const std::string& path) {
  return TFileDescriptor(OpenRepeating(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Failures to make a file beside the target after which the target itself may still be
// written: the directory is not writable, or has no room for one more file.
bool AllowsRewrite(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS ||
         errno_value == ENOSPC || errno_value == EDQUOT;
}

// Refusals of the final rename after which the target itself may still be written: a sticky
// directory, a security module, a target that is a mount point.
bool RenameRefused(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EBUSY;
}

}  // namespace

TOutputFile::TOutputFile(const std::string& path) {
  // "name/" can never be replaced by a file; let the plain open give its own failure.
  if (path.ends_with('/')) {
    OpenDirect(path);
    return;
  }
  // Opening the existing file for writing, without truncating it, meets every failure that the
  // plain open would meet: a directory, no write permission, a running program, an immutable
  // or append-only file, a read-only file system. Nothing of the file changes.
  target_ = TFileDescriptor(OpenRepeating(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!target_) {
    const int open_error = errno;
    if (open_error != ENOENT) ThrowErrno(open_error);
    // A dangling link: the plain open creates the file it points to.
    if (IsSymbolicLink(path)) {
      OpenDirect(path);
      return;
    }
    PrepareNewFile(path);
    return;
  }
  if (::fstat(target_.Get(), &old_) != 0) ThrowErrno(errno);
  if (S_ISREG(old_.st_mode)) PrepareReplacement(path);
}

void TOutputFile::OpenDirect(const std::string& path) {
  target_ = TFileDescriptor(OpenRepeating(
      path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, kNewFileMode));
  if (!target_) ThrowErrno(errno);
}

void TOutputFile::PrepareNewFile(const std::string& path) {
  auto [directory, name] = SplitPath(path);
  directory_ = OpenDirectory(directory);
  if (!directory_) ThrowErrno(errno);
  // Making the temporary file fails as creating the target would have.
  staging_.emplace();
  if (const int error = staging_->Create(directory_.Get(), kNewFileMode); error != 0) {
    ThrowErrno(error);
  }
  name_ = std::move(name);
  method_ = TMethod::kNewFile;
}

void TOutputFile::PrepareReplacement(const std::string& path) {
  // Whatever below cannot be done leaves the rewrite in place.
  method_ = TMethod::kRewrite;
  const std::string resolved = ResolvedPath(path);
  if (resolved.empty()) return;
  auto [directory, name] = SplitPath(resolved);
  directory_ = OpenDirectory(directory);
  struct stat named {};
  if (!directory_ || ::fstatat(directory_.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != old_.st_dev || named.st_ino != old_.st_ino) {
    return;
  }
  staging_.emplace();
  if (const int error = staging_->Create(directory_.Get(), kPrivateMode); error != 0) {
    staging_.reset();
    if (!AllowsRewrite(error)) ThrowErrno(error);
    return;
  }
  // Taking the owner now, before any byte is written, tells at once whether it can be done.
  if (!TakeOwnerAndGroup(staging_->Fd(), old_)) {
    staging_.reset();
    return;
  }
  name_ = std::move(name);
  method_ = TMethod::kReplacement;
}

void TOutputFile::Append(std::string_view block) {
  switch (method_) {
    case TMethod::kDirect:
      WriteBlock(target_.Get(), block);
      break;
    case TMethod::kNewFile:
    case TMethod::kReplacement:
      WriteBlock(staging_->Fd(), block);
      break;
    case TMethod::kRewrite:
      if (!spool_) spool_.emplace(std::string());
      spool_->Append(block);
      break;
  }
  size_ += block.size();
}

void TOutputFile::Commit() {
  switch (method_) {
    case TMethod::kDirect:
      target_.Close();
      break;
    case TMethod::kNewFile:
      // A new file puts nothing at risk, so it is not flushed before it gets its name.
      if (const int error = staging_->Publish(name_); error != 0) ThrowErrno(error);
      break;
    case TMethod::kReplacement:
      CommitReplacement();
      break;
    case TMethod::kRewrite:
      RewriteInPlace(target_.Get(), size_, [this](const TBlockSink& write) {
        if (spool_) spool_->CopyTo(write);
      });
      break;
  }
}

void TOutputFile::CommitWhole(std::initializer_list<std::string_view> pieces) {
  if (method_ != TMethod::kRewrite || spool_) {
    for (const std::string_view piece : pieces) Append(piece);
    Commit();
    return;
  }
  std::uint64_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  RewriteInPlace(target_.Get(), size, [pieces](const TBlockSink& write) {
    for (const std::string_view piece : pieces) write(piece);
  });
}

void TOutputFile::CommitReplacement() {
  if (!CopyPermissionsAndAttributes(target_.Get(), staging_->Fd(), old_.st_mode)) {
    RewriteFromStaging();
    return;
  }
  // The data must be on disk before the name points at them, or a crash could leave neither
  // the old text nor the new.
  if (::fsync(staging_->Fd()) != 0) throw TextFileError(kDiskFull);
  const int error = staging_->Publish(name_);
  if (error == 0) return;
  if (!RenameRefused(error)) ThrowErrno(error);
  RewriteFromStaging();
}

void TOutputFile::RewriteFromStaging() {
  RewriteInPlace(target_.Get(), size_,
                 [this](const TBlockSink& write) { CopyFromStart(staging_->Fd(), write); });
}

}  // namespace splitta::conversion
