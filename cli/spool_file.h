#pragma once

#include <string>
#include <string_view>

#include "cli/stream_conversion.h"
#include "conversion/file_descriptor.h"

namespace splitta::cli {

// An unnamed temporary file that holds the converted bytes while the input they will replace
// is still being read. It has no name at any time, so nothing is left behind, whatever happens.
class TSpoolFile {
 public:
  // Made in the directory of `near_path` when that works (same file system, no copy through
  // memory-backed /tmp), else in $TMPDIR or /tmp. Throws conversion::TextFileError.
  explicit TSpoolFile(const std::string& near_path);

  // Throws conversion::TextFileError 101 ("Disk Full") on any failure.
  void Append(std::string_view block);
  // Reads back everything appended, from the start, in blocks of `block_size` bytes. A failed
  // read throws conversion::TextFileError; what `write` throws passes through.
  void CopyTo(const TBlockSink& write, std::size_t block_size);

 private:
  conversion::TFileDescriptor file_;
};

}  // namespace splitta::cli
