// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "files/block_sink.h"
#include "files/temporary_file.h"

namespace splitta::files {

// A temporary file without a name that keeps bytes until they can be put where they belong:
// while the file they will replace is still being read, or until a file that must be rewritten
// in place can take them all at once. Nothing of it is left behind, whatever happens. What it
// hands back is checked against a checksum of what it was given: a file system that returns
// other bytes than it took must not get them into the user's file.
class TSpoolFile {
 public:
  // Made in `directory` when that works (the same file system, no copy through memory-backed
  // /tmp), else in $TMPDIR, else in /tmp; an empty `directory` goes to those at once, and so
  // does one on a FUSE or network file system. Throws TFileError with the failure of the last
  // place tried.
  explicit TSpoolFile(const std::string& directory);

  // Throws TFileError (a write step) on any failure.
  void Append(std::string_view block);
  std::uint64_t Size() const noexcept { return size_; }

  // Reads everything back and compares it with what was appended; throws TFileError
  // (kReadBackDiffers) when it differs, or when the read fails.
  void Check() const;

  // Hands the bytes from `offset` on to `write`, in blocks. Read from the start, they are
  // checked as they go, and a difference found at the end throws TFileError
  // (kReadBackDiffers) after `write` has had them: call Check() first where that matters. A
  // failed read throws TFileError; what `write` throws passes through.
  void CopyTo(const TBlockSink& write, std::uint64_t offset = 0) const;

 private:
  // The checksum of the spool's content as it reads back, `write` getting each block.
  std::uint32_t ReadBack(const TBlockSink& write) const;

  TFileDescriptor directory_;
  TTemporaryFile file_;
  std::uint64_t size_ = 0;
  std::uint32_t checksum_;
};

}  // namespace splitta::files
