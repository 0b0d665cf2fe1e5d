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
// throws TFileError and leaves the output failed; a call made in a state that does not take it
// (Append after Seal, Publish before Seal, a second Commit, anything after a failure) is a
// mistake of the caller's, refused with std::logic_error before anything is done.
class TOutputFile {
 public:
  // Where the output is on its way; each public call below says which state takes it.
  enum class TState {
    kWriting,    // opened and decided: takes the new content
    kSealed,     // the new content complete; only a replacement still waits to be published
    kPublished,  // the new content in place
    kFailed,     // a call failed: the output takes no more calls, and is only destroyed
  };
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

  TState State() const noexcept { return state_; }
  TMethod Method() const noexcept { return method_; }
  TRewriteReason RewriteReason() const noexcept { return rewrite_reason_; }
  // Whether the new content takes the place of `file`, an existing regular file.
  bool Replaces(const struct stat& file) const;
  // Whether the new content waits under a temporary name, on a file system that cannot make
  // nameless files.
  bool HoldsANamedTemporary() const noexcept { return staging_ && staging_->Named(); }
  // The directory the output's name is in, as given (for messages).
  const std::string& Directory() const noexcept { return directory_path_; }

  // Writing: takes the next block of the existing file as the caller read it
  // (old_content_follows).
  void ReadOldContent(std::string_view block);
  // Writing: takes the next block of the new content.
  void Append(std::string_view block);
  // Writing: gives the file this modification time when its content is complete, where that is
  // allowed.
  void KeepModificationTime(const timespec& time);

  // Writing: puts everything appended in place of the target: Seal(), then Publish().
  void Commit();
  // Writing: appends `pieces` and commits, for a caller that holds the whole content: a file
  // rewritten in place is then rewritten from `pieces`, without a spool.
  void CommitWhole(std::initializer_list<std::string_view> pieces);

  // The two halves of Commit(), for many files at once (TReplacementBatch). Seal(), when
  // writing, completes the new content, and every method but a replacement is in place after
  // it. Publish(), when sealed, puts a sealed replacement in place and, with `flush_directory`,
  // flushes its directory, which a batch does once for many files instead.
  void Seal();
  void Publish(bool flush_directory = true);
  // Published: flushes the directory of a replacement, so that the new name outlasts a crash
  // (kDirectoryNotFlushed); the other methods change no name, and leave it alone.
  void FlushDirectory();

 private:
  friend class TReplacementBatch;

  // Runs the body of the public call `call`, which only `from` takes.
  template <typename TBody>
  void Step(TState from, const char* call, TBody body);
  bool AwaitsPublication() const noexcept {
    return state_ == TState::kSealed && method_ == TMethod::kReplacement;
  }
  void Decide(const std::string& path, const TOutputOptions& options);
  void SealNow();
  void PublishNow(bool flush_directory);
  void FlushDirectoryNow() const;
  void AppendNow(std::string_view block);
  void CreateStaging(mode_t mode);
  void WriteStaging(std::string_view block);
  void Rewrite(TRewriteReason reason);
  void RewriteFrom(const TNewContent& content);
  void ApplyKeptTime(int fd) const;
  bool SawChange();
  void MakeRoom() const;

  TState state_ = TState::kWriting;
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
  bool flushed_ = false;  // by a batch, with this result
  int flush_error_ = 0;
};

}  // namespace splitta::files
