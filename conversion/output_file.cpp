#include "conversion/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "conversion/block_io.h"
#include "conversion/file_attributes.h"
#include "conversion/in_place_rewrite.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, which the kernel applies
constexpr mode_t kPrivateMode = 0600;  // until the old file's permissions are copied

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
    if (open_error != ENOENT) ThrowIoError(open_error);
    // A dangling link: the plain open creates the file it points to.
    if (IsSymbolicLink(path)) {
      OpenDirect(path);
      return;
    }
    PrepareNewFile(path);
    return;
  }
  if (::fstat(target_.Get(), &old_) != 0) ThrowIoError(errno);
  if (S_ISREG(old_.st_mode)) PrepareReplacement(path);
}

void TOutputFile::OpenDirect(const std::string& path) {
  target_ = TFileDescriptor(OpenRepeating(
      path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, kNewFileMode));
  if (!target_) ThrowIoError(errno);
}

void TOutputFile::PrepareNewFile(const std::string& path) {
  auto [directory, name] = SplitPath(path);
  directory_ = OpenDirectory(directory);
  if (!directory_) ThrowIoError(errno);
  // Making the temporary file fails as creating the target would have.
  staging_.emplace();
  if (const int error = staging_->Create(directory_.Get(), kNewFileMode); error != 0) {
    ThrowIoError(error);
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
    if (!AllowsRewrite(error)) ThrowIoError(error);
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

void TOutputFile::KeepModificationTime(const timespec& time) { kept_time_ = time; }

void TOutputFile::Seal() {
  switch (method_) {
    case TMethod::kDirect:
      target_.Close();
      break;
    case TMethod::kNewFile:
      // A new file puts nothing at risk, so it is not flushed before it gets its name.
      ApplyKeptTime(staging_->Fd());
      if (const int error = staging_->Publish(name_); error != 0) ThrowIoError(error);
      break;
    case TMethod::kReplacement:
      if (!CopyPermissionsAndAttributes(target_.Get(), staging_->Fd(), old_.st_mode)) {
        RewriteFromStaging();
        break;
      }
      ApplyKeptTime(staging_->Fd());
      awaiting_publication_ = true;
      break;
    case TMethod::kRewrite:
      RewriteInPlace(target_.Get(), size_, [this](const TBlockSink& write) {
        if (spool_) spool_->CopyTo(write);
      });
      ApplyKeptTime(target_.Get());
      break;
  }
}

void TOutputFile::Publish() {
  if (!awaiting_publication_) return;
  awaiting_publication_ = false;
  // The data must be on disk before the name points at them, or a crash could leave neither
  // the old text nor the new.
  if (!flushed_ && ::fsync(staging_->Fd()) != 0) flush_error_ = errno;
  if (flush_error_ != 0) ThrowWriteError(flush_error_);
  const int error = staging_->Publish(name_);
  if (error == 0) return;
  if (!RenameRefused(error)) ThrowIoError(error);
  RewriteFromStaging();
}

void TOutputFile::Commit() {
  Seal();
  Publish();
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
  ApplyKeptTime(target_.Get());
}

void TOutputFile::RewriteFromStaging() {
  RewriteInPlace(target_.Get(), size_,
                 [this](const TBlockSink& write) { CopyFromStart(staging_->Fd(), write); });
  ApplyKeptTime(target_.Get());
}

void TOutputFile::ApplyKeptTime(int fd) const {
  if (!kept_time_) return;
  // The access time stays as it is; a file of another user keeps its new time.
  const timespec times[2] = {{0, UTIME_OMIT}, *kept_time_};
  ::futimens(fd, times);
}

void FlushTogether(std::span<TOutputFile* const> files) {
  std::vector<std::pair<dev_t, int>> flushed;  // file system and the errno of its flush
  for (TOutputFile* const file : files) {
    if (!file->awaiting_publication_) continue;
    const dev_t device = file->old_.st_dev;
    auto done = std::find_if(flushed.begin(), flushed.end(),
                             [device](const auto& entry) { return entry.first == device; });
    if (done == flushed.end()) {
      done = flushed.emplace(flushed.end(), device,
                             ::syncfs(file->staging_->Fd()) == 0 ? 0 : errno);
    }
    file->flushed_ = true;
    file->flush_error_ = done->second;
  }
}

}  // namespace splitta::conversion
