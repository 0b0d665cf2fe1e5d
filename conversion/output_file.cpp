// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/output_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "conversion/block_io.h"
#include "conversion/file_attributes.h"
#include "conversion/file_path.h"
#include "conversion/file_state.h"
#include "conversion/in_place_rewrite.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, which the kernel applies
constexpr mode_t kPrivateMode = 0600;  // until the old file's permissions are copied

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

// Whether names in the directory can be added but never taken away or replaced (chattr +a),
// or not changed at all (+i). Unknown, when the directory cannot be read, counts as no.
bool KeepsItsNames(const std::string& directory) {
  const TFileDescriptor fd(
      OpenRepeating(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  int flags = 0;
  return fd && ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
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
  if (!target_ && errno != ENOENT) ThrowIoError(errno);
  if (target_ && ::fstat(target_.Get(), &old_) != 0) ThrowIoError(errno);
  // A device, a FIFO, a terminal: written straight away.
  if (target_ && !S_ISREG(old_.st_mode)) return;

  // Replaced in its own directory: symbolic links stay links, and a dangling one leads to the
  // file the plain open would create.
  TFilePlace place;
  if (const int error = FollowLinks(path, place); error != 0) ThrowIoError(error);
  directory_ = OpenDirectory(place.directory);
  if (!directory_) ThrowIoError(errno);
  name_ = std::move(place.name);
  if (target_) {
    PrepareReplacement(place.directory);
  } else {
    PrepareNewFile();
  }
}

void TOutputFile::OpenDirect(const std::string& path) {
  target_ = TFileDescriptor(OpenRepeating(
      path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, kNewFileMode));
  if (!target_) ThrowIoError(errno);
}

void TOutputFile::PrepareNewFile() {
  // Making the temporary file fails as creating the target would have.
  staging_.emplace();
  if (const int error = staging_->Create(directory_.Get(), kNewFileMode); error != 0) {
    ThrowIoError(error);
  }
  method_ = TMethod::kNewFile;
}

void TOutputFile::PrepareReplacement(const std::string& directory) {
  // The name must still lead to the file opened; between the two, it was replaced.
  struct stat named {};
  if (::fstatat(directory_.Get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    ThrowIoError(errno);
  }
  if (!SameFile(named, old_)) ThrowIoError(kFileChangedMeanwhile);
  // A file mounted over another cannot be renamed over, and a directory that keeps its names
  // cannot take a new one in place of the old.
  struct stat place {};
  if (::fstat(directory_.Get(), &place) != 0 || place.st_dev != old_.st_dev ||
      KeepsItsNames(directory)) {
    PrepareRewrite();
    return;
  }
  staging_.emplace();
  if (const int error = staging_->Create(directory_.Get(), kPrivateMode); error != 0) {
    staging_.reset();
    if (!AllowsRewrite(error)) ThrowIoError(error);
    PrepareRewrite();
    return;
  }
  // Taking the owner now, before any byte is written, tells at once whether it can be done.
  if (!TakeOwnerAndGroup(staging_->Fd(), old_)) {
    staging_.reset();
    PrepareRewrite();
    return;
  }
  method_ = TMethod::kReplacement;
}

void TOutputFile::PrepareRewrite() {
  method_ = TMethod::kRewrite;
  // Another run of this program that rewrites the same file waits until this one has written
  // it, before it reads what it will convert: otherwise it could convert a file half old and
  // half new.
  while (::flock(target_.Get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  // What it holds now may already be another run's work.
  if (::fstat(target_.Get(), &old_) != 0) ThrowIoError(errno);
}

bool TOutputFile::Replaces(const struct stat& file) const {
  return (method_ == TMethod::kReplacement || method_ == TMethod::kRewrite) && SameFile(file, old_);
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
      // Until it is needed again, which is seldom, so that many files can wait at once.
      target_.Close();
      awaiting_publication_ = true;
      break;
    case TMethod::kRewrite:
      RewriteInPlace(target_.Get(), old_, size_, [this](const TBlockSink& write) {
        if (spool_) spool_->CopyTo(write);
      });
      ApplyKeptTime(target_.Get());
      target_.Close();  // and with it the lock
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
  // A save from an editor, or an append, since the file was opened would be lost by the rename.
  struct stat now {};
  if (::fstatat(directory_.Get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    ThrowIoError(errno);
  }
  if (!Untouched(now, old_)) ThrowIoError(kFileChangedMeanwhile);
  const int error = staging_->Publish(name_);
  if (error == 0) return;
  if (!RenameRefused(error)) ThrowIoError(error);
  staging_->Unname();
  target_ = TFileDescriptor(
      OpenAtRepeating(directory_.Get(), name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  struct stat reopened {};
  if (!target_ || ::fstat(target_.Get(), &reopened) != 0) ThrowIoError(errno);
  if (!SameFile(reopened, old_)) ThrowIoError(kFileChangedMeanwhile);
  RewriteFromStaging();
}

void TOutputFile::Commit() {
  Seal();
  const bool replacing = awaiting_publication_;
  Publish();
  if (replacing) FlushDirectory();
}

void TOutputFile::FlushDirectory() const {
  // A directory whose listing this program may not read cannot be flushed; the file in it is
  // whole in any case, old or new.
  const TFileDescriptor listing(
      OpenAtRepeating(directory_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing) ::fsync(listing.Get());
}

void TOutputFile::CommitWhole(std::initializer_list<std::string_view> pieces) {
  if (method_ != TMethod::kRewrite || spool_) {
    for (const std::string_view piece : pieces) Append(piece);
    Commit();
    return;
  }
  std::uint64_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  RewriteInPlace(target_.Get(), old_, size, [pieces](const TBlockSink& write) {
    for (const std::string_view piece : pieces) write(piece);
  });
  ApplyKeptTime(target_.Get());
  target_.Close();
}

void TOutputFile::RewriteFromStaging() {
  RewriteInPlace(target_.Get(), old_, size_,
                 [this](const TBlockSink& write) { CopyFromStart(staging_->Fd(), write); });
  ApplyKeptTime(target_.Get());
}

void TOutputFile::ApplyKeptTime(int fd) const {
  if (!kept_time_) return;
  // The access time stays as it is; a file of another user keeps its new time.
  const timespec times[2] = {{0, UTIME_OMIT}, *kept_time_};
  ::futimens(fd, times);
}

void FlushDirectoriesOf(std::span<TOutputFile* const> files) {
  std::vector<std::pair<dev_t, ino_t>> flushed;
  for (const TOutputFile* const file : files) {
    struct stat directory {};
    if (!file->directory_ || ::fstat(file->directory_.Get(), &directory) != 0) continue;
    const std::pair<dev_t, ino_t> key{directory.st_dev, directory.st_ino};
    if (std::find(flushed.begin(), flushed.end(), key) != flushed.end()) continue;
    flushed.push_back(key);
    file->FlushDirectory();
  }
}

void FlushTogether(std::span<TOutputFile* const> files) {
  std::vector<std::pair<dev_t, int>> flushed;  // file system and the errno of its flush
  for (TOutputFile* const file : files) {
    if (!file->awaiting_publication_) continue;
    const dev_t device = file->old_.st_dev;
    auto done = std::find_if(flushed.begin(), flushed.end(),
                             [device](const auto& entry) { return entry.first == device; });
    if (done == flushed.end()) {
      done =
          flushed.emplace(flushed.end(), device, ::syncfs(file->staging_->Fd()) == 0 ? 0 : errno);
    }
    file->flushed_ = true;
    file->flush_error_ = done->second;
  }
}

}  // namespace splitta::conversion
