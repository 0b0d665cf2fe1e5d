// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/file_descriptor.h"
#include "conversion/spool_file.h"
#include "conversion/temporary_file.h"

namespace splitta::conversion {

// The one way this program puts new content into an output file. Nothing of an existing file
// changes before Commit(), when the whole new content exists.
//
// - A regular file, or a new one: the content goes to a temporary file in the target's
//   directory, which has no name until the end. At Commit() it takes the old file's owner,
//   group, permission bits, access control list and extended attributes, is flushed to disk
//   and renamed over the target. A hard-linked target is replaced under the name given; its
//   other names keep the old content. A symbolic link stays a link; the file it leads to is
//   replaced.
// - A regular file that cannot be replaced but can be written (its directory is not writable
//   or keeps its names, a sticky directory refuses the rename, the new file could not take the
//   old owner or attributes, the file is a mount point): the content waits in a spool, or in
//   the caller's memory, and Commit() rewrites the file in place, after reserving the room it
//   needs; every name of the file then sees the new content.
// - Anything else that can be opened for writing (a device, a FIFO, a terminal): written
//   straight away, as a plain open would.
// - A dangling symbolic link: the file it leads to is made as a new file.
//
// Every failure throws TextFileError with the code the plain open or write would have given.
class TOutputFile {
 public:
  // Opens the output named by `path` (already trimmed, not empty) and checks what a plain open
  // for writing would check, without changing anything of an existing file.
  explicit TOutputFile(const std::string& path);

  // Writes the next block; any failure is 101 ("Disk Full").
  void Append(std::string_view block);
  // Gives the file this modification time when its content is complete, where that is allowed.
  void KeepModificationTime(const timespec& time);
  // Whether the new content takes the place of `file`, an existing regular file.
  bool Replaces(const struct stat& file) const;
  // Whether the new content waits under a temporary name, on a file system that cannot make
  // nameless files.
  bool HoldsANamedTemporary() const noexcept { return staging_ && staging_->Named(); }

  // Puts everything appended in place of the target: Seal(), then Publish().
  void Commit();
  // Appends `pieces` and commits, for a caller that holds the whole content: a file that must
  // be rewritten in place is then rewritten from `pieces`, without a spool.
  void CommitWhole(std::initializer_list<std::string_view> pieces);

  // The two halves of Commit(), for many files at once: Seal() completes the new file (every
  // method but a replacement is then in place already), FlushTogether() flushes a whole batch
  // to disk, Publish() puts each replacement in place (flushing it on its own if no batch
  // did), and FlushDirectoriesOf() makes the new names last.
  void Seal();
  void Publish();

 private:
  friend void FlushTogether(std::span<TOutputFile* const> files);

  friend void FlushDirectoriesOf(std::span<TOutputFile* const> files);

  // How the content reaches the target.
  enum class TMethod { kDirect, kNewFile, kReplacement, kRewrite };

  void OpenDirect(const std::string& path);
  void PrepareNewFile();
  void PrepareReplacement(const std::string& directory);
  void PrepareRewrite();
  void RewriteFromStaging();
  void ApplyKeptTime(int fd) const;
  // Flushes the directory, so that a new name in it outlasts a crash.
  void FlushDirectory() const;

  TMethod method_ = TMethod::kDirect;
  TFileDescriptor target_;  // the existing file, or what is written straight away
  struct stat old_ {};
  TFileDescriptor directory_;  // where the target's name is
  std::string name_;
  std::optional<TTemporaryFile> staging_;  // beside the target, for a new file or a replacement
  std::optional<TSpoolFile> spool_;        // for a rewrite, from the first block on
  std::uint64_t size_ = 0;
  std::optional<timespec> kept_time_;
  bool awaiting_publication_ = false;  // a sealed replacement
  bool flushed_ = false;
  int flush_error_ = 0;
};

// Flushes the sealed replacements among `files` to disk with one flush per file system instead
// of one per file: much faster for many small files. A failed flush fails the Publish() of
// every file on that file system.
void FlushTogether(std::span<TOutputFile* const> files);

// Flushes the directories of `files`, each once, after their replacements are published.
void FlushDirectoriesOf(std::span<TOutputFile* const> files);

}  // namespace splitta::conversion
