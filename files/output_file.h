// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/change_watch.h"
#include "files/file_system.h"
#include "files/in_place_rewrite.h"
#include "files/spool_file.h"
#include "files/system_calls.h"
#include "files/temporary_file.h"

namespace splitta::files {

class TReplacementBatch;

struct TOutputOptions {
  // A watch begun when the new content's source was read. When the output is that file, or the
  // name it was read under, the file is refused if the watch saw a change since, and its state
  // then is what every later check compares with.
  TChangeWatch* read_watch = nullptr;
  // Where this run's sealed replacements wait. When making or writing the new file runs out of
  // room, inodes or descriptors, publishing them frees some, and the step is tried once more.
  TReplacementBatch* batch = nullptr;
  // The caller reads the whole existing file next, from its start, and hands each block to
  // ReadOldContent(): where the file's content must be compared, those are the bytes compared,
  // instead of a read of its own.
  bool old_content_follows = false;
};

// The one way this program puts new content into an output file: nothing of an existing file
// changes before the whole new content exists. How the file is replaced is decided once, when
// it is opened; output_file.cpp opens with the states and the reasons for each. Every failure
// throws TFileError.
class TOutputFile {
 public:
  // How the new content reaches the target.
  enum class TMethod {
    kDirect,          // not a regular file (a device, a FIFO, a terminal): written at once
    kNewFile,         // no file yet: a nameless file, linked in under the name at the end
    kReplacement,     // a new file beside the old one, renamed over it at the end
    kRewriteInPlace,  // the old file itself overwritten, once the whole content exists
  };
  // Why a regular file is rewritten in place instead of replaced.
  enum class TRewriteReason {
    kNone,
    kMountPoint,             // a file mounted over another cannot be renamed over
    kDirectoryKeepsNames,    // an append-only or immutable directory
    kStickyDirectory,        // a sticky directory refuses the rename to a stranger
    kCannotCreateNames,      // the directory is not writable (or on a read-only mount)
    kCannotGiveAway,         // the new file could not take the old one's owner and group
    kCannotCarryAttributes,  // nor its permissions, access control list or attributes
  };

  // Opens the output named by `path` (already trimmed, not empty), checks what a plain open for
  // writing would check, and decides how it is replaced, without changing anything of an
  // existing file.
  explicit TOutputFile(const std::string& path, TOutputOptions options = {});
  ~TOutputFile();

  TMethod Method() const noexcept { return method_; }
  TRewriteReason RewriteReason() const noexcept { return rewrite_reason_; }
  // Whether the new content takes the place of `file`, an existing regular file.
  bool Replaces(const struct stat& file) const;
  // Whether the new content waits under a temporary name, on a file system that cannot make
  // nameless files.
  bool HoldsANamedTemporary() const noexcept { return staging_ && staging_->Named(); }
  // The directory the output's name is in, as given (for messages).
  const std::string& Directory() const noexcept { return directory_path_; }

  // Takes the next block of the existing file as the caller read it (old_content_follows).
  void ReadOldContent(std::string_view block) {
    if (watch_ != nullptr) watch_->Read(block);
  }

  void Append(std::string_view block);
  // Gives the file this modification time when its content is complete, where that is allowed.
  void KeepModificationTime(const timespec& time) { kept_time_ = time; }

  // Puts everything appended in place of the target: Seal(), then Publish().
  void Commit();
  // Appends `pieces` and commits, for a caller that holds the whole content: a file rewritten
  // in place is then rewritten from `pieces`, without a spool.
  void CommitWhole(std::initializer_list<std::string_view> pieces);

  // The two halves of Commit(), for many files at once (TReplacementBatch): Seal() completes
  // the new content, and every method but a replacement is in place after it; Publish() puts a
  // sealed replacement in place and, with `flush_directory`, flushes its directory, which a
  // batch does once for many files instead.
  void Seal();
  void Publish(bool flush_directory = true);
  // Flushes the directory, so that the new name outlasts a crash (kDirectoryNotFlushed).
  void FlushDirectory() const;

 private:
  friend class TReplacementBatch;

  void Decide(const std::string& path, const TOutputOptions& options);
  void CreateStaging(mode_t mode);
  void WriteStaging(std::string_view block);
  void Rewrite(TRewriteReason reason);
  void RewriteFrom(const TNewContent& content);
  void ApplyKeptTime(int fd) const;
  bool SawChange();
  void MakeRoom() const;

  TMethod method_ = TMethod::kDirect;
  TRewriteReason rewrite_reason_ = TRewriteReason::kNone;
  TFileDescriptor target_;         // the existing file, or what is written at once
  struct stat old_ {};             // its state when its content was first read
  TFileSystemTraits file_system_;  // what it is on; the defaults for a new file
  TFileDescriptor directory_;      // where the target's name is
  std::string directory_path_;
  std::string name_;
  TChangeWatch* watch_ = nullptr;  // the read's watch, or owned_watch_
  std::unique_ptr<TChangeWatch> owned_watch_;
  TReplacementBatch* batch_ = nullptr;
  std::optional<TTemporaryFile> staging_;  // beside the target, for a new file or a replacement
  std::optional<TSpoolFile> spool_;        // for a rewrite, from the first block on
  std::uint64_t size_ = 0;
  std::optional<timespec> kept_time_;
  bool awaiting_publication_ = false;  // a sealed replacement
  bool flushed_ = false;               // by a batch, with this result
  int flush_error_ = 0;
};

}  // namespace splitta::files
