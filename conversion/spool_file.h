// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/block_sink.h"
#include "conversion/temporary_file.h"

namespace splitta::conversion {

// A temporary file without a name that keeps bytes until they can be put where they belong:
// while the file they will replace is still being read, or until a file that must be rewritten
// in place can take them all at once. Nothing of it is left behind, whatever happens.
class TSpoolFile {
 public:
  // Made in `directory` when that works (the same file system, no copy through memory-backed
  // /tmp), else in $TMPDIR, else in /tmp; an empty `directory` goes to those at once. Throws
  // TextFileError with the failure of the last place tried.
  explicit TSpoolFile(const std::string& directory);

  // Throws TextFileError 101 ("Disk Full") on any failure.
  void Append(std::string_view block);
  std::uint64_t Size() const noexcept { return size_; }
  // Hands everything appended to `write`, from the start, in blocks. A failed read throws
  // TextFileError; what `write` throws passes through.
  void CopyTo(const TBlockSink& write) const;

 private:
  TFileDescriptor directory_;
  TTemporaryFile file_;
  std::uint64_t size_ = 0;
};

}  // namespace splitta::conversion
