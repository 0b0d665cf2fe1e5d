// SPDX-License-Identifier: GPL-3.0-or-later
// How new content takes the place of an output file: the states of a TOutputFile, what each
// holds, and the calls that move it on (any other call is refused with std::logic_error).
//
//  opening (the constructor)   refuses a file of a pseudo file system (proc, sysfs, cgroup ...),
//  |                           whose every write is a command (kNotARegularFile), and a file
//  |                           another program holds locked (kLockedByAnotherProgram); else
//  |                           Decide(): once, from what the name, the file and its directory
//  |                           are, never from a failure that may pass
//  v
//  WRITING: holds the existing file open for writing (a regular one with its flock lock from
//  |   here on), its state, its directory and name, the file system's traits (one probe) and
//  |   the change watch; and per method:
//  |     direct         (not a regular file)   written at once by Append
//  |     new file       (no file yet)          a temporary file beside it takes Append
//  |     replacement    (a regular file)       a temporary file beside it, given the old file's
//  |                                           owner, permissions and attributes, takes Append
//  |     rewrite in     (one of the edges      a spool takes Append (made at the first block);
//  |     place           below)                CommitWhole needs none
//  |   The temporary file is nameless (O_TMPFILE); where the file system cannot make nameless
//  |   files, it has a hidden random name from the start, removed again when the output goes
//  |   unpublished and by a signal that ends the program.
//  |
//  | Seal()
//  v
//  SEALED: the new content complete.
//  |     direct         the file closed: in place
//  |     new file       the kept time set; linked in under the name, never over a name made
//  |                    meanwhile (kChangedMeanwhile); where the file system has neither links
//  |                    nor renames that keep a name, the name claimed by an exclusive create
//  |                    and the temporary renamed over it. Not flushed: a new file puts nothing
//  |                    at risk. In place
//  |     replacement    permissions, ACL and attributes carried over again (writing clears some)
//  |                    and checked, the kept time set; the old file closed, and with it the
//  |                    lock. Holds the temporary file and the directory, and waits
//  |     rewrite in     checked unchanged and free of record locks taken since the open, the
//  |     place          room held, overwritten, privileges given back, flushed
//  |                    (in_place_rewrite.h); the kept time set; the file closed, and with it
//  |                    the lock. In place
//  |
//  | Publish(); Commit() is Seal() then Publish(); CommitWhole() goes from WRITING to PUBLISHED
//  v
//  PUBLISHED: a replacement is flushed, alone (outside a batch, and in a batch on FUSE and
//      network file systems, which a syncfs is not known to reach) or already by the batch's one
//      syncfs per file system, whose failure it reports now; given a hidden temporary name if
//      it has none; then, with nothing else between, the last check (its content where the watch
//      cannot vouch for it, the name still leading to the file as it was, the watch) and the
//      rename over the old file; its directory flushed, alone or once by the batch
//      (FlushDirectory(), which the other methods, having changed no name, take and skip). The
//      other methods have nothing left to do.
//
//  FAILED: any call that fails (TFileError) leaves the output here, from any state. It holds
//      what it held until it is destroyed, which closes the files and removes a temporary name;
//      the old file is as it was, except after kDamagedPartWay (an in-place overwrite failed once
//      begun) and kDirectoryNotFlushed (the new content is in place, its name may not outlast a
//      crash).
//
// The edges to "rewrite in place", each with its one reason (TRewriteReason); every other
// regular file that exists is replaced:
//   kMountPoint             the file is mounted over another: no rename can replace it (told
//                           by mount id, not device: an overlay's files report their layer's)
//   kDirectoryKeepsNames    the directory is append-only or immutable
//   kStickyDirectory        the directory is sticky and neither it nor the file is ours
//   kCannotCreateNames      no new file can be made in the directory (EACCES, EPERM, EROFS)
//   kCannotGiveAway         the new file cannot take the old one's owner and group
//   kCannotCarryAttributes  nor its permissions, access control list or attributes
// Before the edges are taken, an existing regular file's locks are tested without waiting, and
// its flock lock taken, here and nowhere else: a file that another program holds locked (flock,
// or a POSIX record lock) is left alone. The flock lock is this program's from then on, until
// the old file is closed when the output is sealed. Record locks cannot be held that way (one
// of this process's would go with the first descriptor of the file it closes): a rewrite in
// place looks for them once more before its first change.
//
// Running out of room, inodes or descriptors is no reason to rewrite in place: when making or
// writing the new file fails so, the sealed replacements waiting in the batch are published,
// which frees what their old files held, and the step is tried once more; then the failure
// stands, and the file is left as it was.
//
// "Still the same file?" is asked of one state, taken when the content was first read: by the
// change watch, which sees what coarse timestamps hide, and by the file's inode, size and times,
// which also cover a system that cannot watch. Where the watch cannot vouch for the file (it
// could not be set; a FUSE or network file system), by its content too: a checksum of the bytes
// read (or, for an output no one reads, of a read when it is opened) against a fresh read. A
// replacement asks before the rename, a rewrite before its first change, a new file by linking
// in without replacing.
#include "files/output_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

#include "files/block_io.h"
#include "files/file_attributes.h"
#include "files/file_error.h"
#include "files/file_lock.h"
#include "files/file_path.h"
#include "files/file_state.h"
#include "files/file_system.h"
#include "files/replacement_batch.h"

namespace splitta::files {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, which the kernel applies
constexpr mode_t kPrivateMode = 0600;  // until the old file's permissions are copied

// Failures to make a file beside the target that say the directory takes no new names.
bool RefusesNames(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == EROFS;
}

// Failures that publishing the waiting replacements may cure.
bool RanOutOfSomething(int errno_value) {
  return errno_value == ENOSPC || errno_value == EDQUOT || errno_value == EMFILE ||
         errno_value == ENFILE;
}

// Whether names in the directory can be added but never taken away or replaced (chattr +a),
// or not changed at all (+i). Unknown, when the directory cannot be read, counts as no.
bool KeepsItsNames(int directory_fd) {
  const TFileDescriptor fd(
      OpenAtRepeating(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  int flags = 0;
  return fd && ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Whether the file, probed as `traits`, is the root of a mount (a file bind-mounted over
// another), which no rename can replace. Told by mount ids where the system has them: the files
// of an overlay whose layers are on two file systems report their layer's device, not the
// overlay's, though the overlay holds them. Elsewhere, a file on another device than its
// directory counts.
bool IsMountPoint(const TFileSystemTraits& traits, int directory_fd, const struct stat& file,
                  const struct stat& directory) {
  if (traits.mount_root) return true;
  struct statx directory_status {};
  if (traits.mount_id &&
      ::statx(directory_fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &directory_status) == 0 &&
      (directory_status.stx_mask & STATX_MNT_ID) != 0) {
    return *traits.mount_id != directory_status.stx_mnt_id;
  }
  return file.st_dev != directory.st_dev;
}

// How a state is named in the message that refuses a call made in it.
const char* NameOf(TOutputFile::TState state) {
  switch (state) {
    case TOutputFile::TState::kWriting:
      return "writing";
    case TOutputFile::TState::kSealed:
      return "sealed";
    case TOutputFile::TState::kPublished:
      return "published";
    case TOutputFile::TState::kFailed:
      return "failed";
  }
  return "unknown";
}

// Whether a sticky directory would refuse to let this process rename over the file: only the
// owner of the file or of the directory, or a privileged process, may.
bool StickyAgainstUs(const struct stat& file, const struct stat& directory) {
  const uid_t us = ::geteuid();
  return (directory.st_mode & S_ISVTX) != 0 && us != 0 && us != file.st_uid &&
         us != directory.st_uid;
}

}  // namespace

TOutputFile::TOutputFile(const std::string& path, TOutputOptions options) : batch_(options.batch) {
  Decide(path, options);
}

TOutputFile::~TOutputFile() = default;

template <typename TBody>
void TOutputFile::Step(TState from, const char* call, TBody body) {
  if (state_ != from) {
    throw std::logic_error(std::string("TOutputFile::") + call + " called on an output that is " +
                           NameOf(state_) + ", not " + NameOf(from));
  }
  try {
    body();
  } catch (...) {
    state_ = TState::kFailed;
    throw;
  }
}

void TOutputFile::Decide(const std::string& path, const TOutputOptions& options) {
  const auto open_direct = [&] {
    target_ = TFileDescriptor(OpenRepeating(
        path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, kNewFileMode));
    if (!target_) ThrowSystemError(TFileStep::kOpen, errno);
    method_ = TMethod::kDirect;
  };
  // "name/" can never be replaced by a file; the plain open gives its own failure.
  if (path.ends_with('/')) return open_direct();
  // Opening the existing file for writing, without truncating it, meets every failure that the
  // plain open would meet: a directory, no write permission, a running program, an immutable
  // or append-only file, a read-only file system. Nothing of the file changes.
  target_ = TFileDescriptor(OpenRepeating(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!target_ && errno != ENOENT) ThrowSystemError(TFileStep::kOpen, errno);
  if (target_ && ::fstat(target_.Get(), &old_) != 0) ThrowSystemError(TFileStep::kOpen, errno);
  if (target_ && !S_ISREG(old_.st_mode)) {
    method_ = TMethod::kDirect;
    return;
  }
  if (target_) {
    file_system_ = ProbeFileSystem(target_.Get());
    if (file_system_.pseudo) ThrowProblem(TFileStep::kOpen, TFileProblem::kNotARegularFile);
  }

  // Replaced in its own directory: symbolic links stay links, and a dangling one leads to the
  // file the plain open would create.
  TFilePlace place = FollowLinks(path);
  directory_ = OpenDirectoryPath(place.directory.c_str());
  if (!directory_) ThrowSystemError(TFileStep::kOpen, errno);
  directory_path_ = std::move(place.directory);
  name_ = std::move(place.name);
  struct stat directory {};
  if (::fstat(directory_.Get(), &directory) != 0) ThrowSystemError(TFileStep::kOpen, errno);

  if (!target_) {
    CreateStaging(kNewFileMode);
    method_ = TMethod::kNewFile;
    return;
  }
  // The state every later check compares with: when the file was read, if it was, else now.
  TChangeWatch* const read = options.read_watch;
  if (read != nullptr && (read->Watches(old_) || read->WatchesName(directory, name_))) {
    if (read->SawChange() || !Untouched(old_, read->File())) {
      ThrowProblem(TFileStep::kOpen, TFileProblem::kChangedMeanwhile);
    }
    watch_ = read;
  } else {
    owned_watch_ = std::make_unique<TChangeWatch>(target_.Get(), old_, directory_.Get(), directory,
                                                  name_, file_system_.remote);
    watch_ = owned_watch_.get();
    // Where the watch cannot vouch for the file, the content the new one is checked against.
    if (!options.old_content_follows) watch_->ReadContent();
  }
  // The name must still lead to the file opened; between the two, it was replaced.
  struct stat named {};
  if (::fstatat(directory_.Get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    ThrowSystemError(TFileStep::kOpen, errno);
  }
  if (!SameFile(named, old_)) ThrowProblem(TFileStep::kOpen, TFileProblem::kChangedMeanwhile);
  // Another program that holds a lock on the file is working on it, whichever way it would be
  // put in place.
  LeaveIfLocked(target_.Get());

  if (IsMountPoint(file_system_, directory_.Get(), old_, directory)) {
    return Rewrite(TRewriteReason::kMountPoint);
  }
  if (KeepsItsNames(directory_.Get())) return Rewrite(TRewriteReason::kDirectoryKeepsNames);
  if (StickyAgainstUs(old_, directory)) return Rewrite(TRewriteReason::kStickyDirectory);
  try {
    CreateStaging(kPrivateMode);
  } catch (const TFileError& error) {
    if (!RefusesNames(error.SystemError())) throw;
    return Rewrite(TRewriteReason::kCannotCreateNames);
  }
  // Carried over now, before any byte is written, to tell at once whether it can be done; the
  // permissions and attributes again once the content is complete, since writing clears some.
  try {
    TakeOwnerAndGroup(staging_->Fd(), old_);
  } catch (const TFileError&) {
    return Rewrite(TRewriteReason::kCannotGiveAway);
  }
  try {
    CopyPermissionsAndAttributes(target_.Get(), staging_->Fd(), old_.st_mode);
  } catch (const TFileError&) {
    return Rewrite(TRewriteReason::kCannotCarryAttributes);
  }
  method_ = TMethod::kReplacement;
}

void TOutputFile::Rewrite(TRewriteReason reason) {
  staging_.reset();
  method_ = TMethod::kRewriteInPlace;
  rewrite_reason_ = reason;
}

void TOutputFile::MakeRoom() const {
  if (batch_ != nullptr && !batch_->Empty()) batch_->Publish();
}

void TOutputFile::CreateStaging(mode_t mode) {
  try {
    try {
      staging_.emplace().Create(directory_.Get(), mode);
    } catch (const TFileError& error) {
      if (!RanOutOfSomething(error.SystemError()) || batch_ == nullptr || batch_->Empty()) throw;
      MakeRoom();
      staging_.emplace().Create(directory_.Get(), mode);
    }
  } catch (const TFileError&) {
    staging_.reset();
    throw;
  }
}

void TOutputFile::WriteStaging(std::string_view block) {
  const int fd = staging_->Fd();
  try {
    WriteBlock(fd, block);
  } catch (const TFileError& error) {
    if (!RanOutOfSomething(error.SystemError()) || batch_ == nullptr || batch_->Empty()) throw;
    // What part of the block went in goes again, after the room is made.
    if (::ftruncate(fd, static_cast<off_t>(size_)) != 0 ||
        ::lseek(fd, static_cast<off_t>(size_), SEEK_SET) < 0) {
      throw;
    }
    MakeRoom();
    WriteBlock(fd, block);
  }
}

bool TOutputFile::Replaces(const struct stat& file) const {
  return (method_ == TMethod::kReplacement || method_ == TMethod::kRewriteInPlace) &&
         SameFile(file, old_);
}

void TOutputFile::ReadOldContent(std::string_view block) {
  Step(TState::kWriting, "ReadOldContent", [&] {
    if (watch_ != nullptr) watch_->Read(block);
  });
}

void TOutputFile::KeepModificationTime(const timespec& time) {
  Step(TState::kWriting, "KeepModificationTime", [&] { kept_time_ = time; });
}

void TOutputFile::Append(std::string_view block) {
  Step(TState::kWriting, "Append", [&] { AppendNow(block); });
}

void TOutputFile::AppendNow(std::string_view block) {
  switch (method_) {
    case TMethod::kDirect:
      WriteBlock(target_.Get(), block);
      break;
    case TMethod::kNewFile:
    case TMethod::kReplacement:
      WriteStaging(block);
      break;
    case TMethod::kRewriteInPlace:
      // A directory that keeps its names would keep the name that a spool gets where the file
      // system cannot make nameless files: the spool goes to the temporary directory instead.
      if (!spool_) {
        spool_.emplace(rewrite_reason_ == TRewriteReason::kDirectoryKeepsNames ? std::string()
                                                                               : directory_path_);
      }
      spool_->Append(block);
      break;
  }
  size_ += block.size();
}

bool TOutputFile::SawChange() {
  if (watch_->ContentDiffers()) return true;
  struct stat now {};
  if (::fstatat(directory_.Get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    ThrowSystemError(TFileStep::kWrite, errno);
  }
  return watch_->SawChange() || !Untouched(now, old_);
}

void TOutputFile::Seal() {
  Step(TState::kWriting, "Seal", [&] {
    SealNow();
    state_ = TState::kSealed;
  });
}

void TOutputFile::SealNow() {
  switch (method_) {
    case TMethod::kDirect:
      target_.Close();
      break;
    case TMethod::kNewFile:
      // A new file puts nothing at risk, so it is not flushed before it gets its name. A file
      // made under the name meanwhile is another program's, and stays.
      ApplyKeptTime(staging_->Fd());
      staging_->PublishAsNew(name_);
      break;
    case TMethod::kReplacement:
      CopyPermissionsAndAttributes(target_.Get(), staging_->Fd(), old_.st_mode);
      ApplyKeptTime(staging_->Fd());
      // Until it is needed again, which is seldom, so that many files can wait at once.
      target_.Close();
      break;
    case TMethod::kRewriteInPlace: {
      const TSpoolFile* const spool = spool_ ? &*spool_ : nullptr;
      RewriteFrom({size_,
                   [spool](const TBlockSink& write, std::uint64_t offset) {
                     if (spool != nullptr) spool->CopyTo(write, offset);
                   },
                   [spool] {
                     if (spool != nullptr) spool->Check();
                   }});
      break;
    }
  }
}

void TOutputFile::RewriteFrom(const TNewContent& content) {
  files::RewriteInPlace(target_.Get(), old_, file_system_, watch_, content);
  ApplyKeptTime(target_.Get());
  target_.Close();  // and with it the lock
}

void TOutputFile::Publish(bool flush_directory) {
  Step(TState::kSealed, "Publish", [&] {
    if (method_ == TMethod::kReplacement) PublishNow(flush_directory);
    state_ = TState::kPublished;
  });
}

void TOutputFile::PublishNow(bool flush_directory) {
  // The data must be on disk before the name points at them, or a crash could leave neither
  // the old text nor the new.
  if (!flushed_ && FsyncRepeating(staging_->Fd()) != 0) flush_error_ = errno;
  if (flush_error_ != 0) ThrowSystemError(TFileStep::kWrite, flush_error_);
  // Everything the rename needs is made ready first, so that nothing but the rename follows
  // the last check.
  staging_->NameTemporarily();
  // A save from an editor, or an append, since the file was read would be lost by the rename.
  if (SawChange()) ThrowProblem(TFileStep::kWrite, TFileProblem::kChangedMeanwhile);
  staging_->Publish(name_);
  if (flush_directory) FlushDirectoryNow();
}

void TOutputFile::Commit() {
  Seal();
  Publish();
}

void TOutputFile::FlushDirectory() {
  Step(TState::kPublished, "FlushDirectory", [&] {
    if (method_ == TMethod::kReplacement) FlushDirectoryNow();
  });
}

void TOutputFile::FlushDirectoryNow() const {
  const TFileDescriptor listing(
      OpenAtRepeating(directory_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A directory this process may not read cannot be flushed by itself; its whole file system
  // then is, through the new file.
  const int result = listing ? FsyncRepeating(listing.Get()) : ::syncfs(staging_->Fd());
  if (result != 0) {
    throw TFileError(TFileStep::kWrite, TFileProblem::kDirectoryNotFlushed, errno, directory_path_);
  }
}

void TOutputFile::CommitWhole(std::initializer_list<std::string_view> pieces) {
  if (method_ != TMethod::kRewriteInPlace || spool_) {
    for (const std::string_view piece : pieces) Append(piece);
    Commit();
    return;
  }
  Step(TState::kWriting, "CommitWhole", [&] {
    std::uint64_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    RewriteFrom({size,
                 [pieces](const TBlockSink& write, std::uint64_t offset) {
                   for (std::string_view piece : pieces) {
                     const auto skipped = std::min<std::uint64_t>(offset, piece.size());
                     offset -= skipped;
                     piece.remove_prefix(static_cast<std::size_t>(skipped));
                     if (!piece.empty()) write(piece);
                   }
                 },
                 {}});
    state_ = TState::kPublished;
  });
}

void TOutputFile::ApplyKeptTime(int fd) const {
  if (!kept_time_) return;
  // The access time stays as it is; a file of another user keeps its new time.
  const timespec times[2] = {{0, UTIME_OMIT}, *kept_time_};
  ::futimens(fd, times);
}

}  // namespace splitta::files
