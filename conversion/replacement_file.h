#pragma once

#include <string>
#include <string_view>

#include "conversion/file_descriptor.h"

namespace splitta::conversion {

// An output file that is replaced as a whole. The bytes go to a new temporary file beside the
// target, which takes the old file's permission bits, owner and group and is renamed over the
// target only by Commit(), so a failure part-way leaves the old file exactly as it was.
//
// Written straight into instead, as a plain create-and-truncate would: a target that is not a
// regular file (a device, a FIFO), a regular file with more than one hard link, a dangling
// symbolic link, and an existing file whose directory does not let us create the temporary
// file. A symbolic link to a regular file stays a link; the file it resolves to is replaced.
//
// Every failure throws TextFileError with the code the plain open or write would have given.
class TReplacementFile {
 public:
  // Opens the output named by `path` (already trimmed, not empty).
  explicit TReplacementFile(const std::string& path);
  // Without Commit(), the temporary file is removed and the target is untouched.
  ~TReplacementFile() = default;
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // Writes the next block; any failure is 101 ("Disk Full").
  void Append(std::string_view block);
  // Puts the bytes in place of the target; when they replace an existing file, they are
  // flushed to disk first.
  void Commit();

  // True when the bytes go straight into the target.
  bool WritesInPlace() const noexcept { return temporary_.name.empty(); }

 private:
  // A directory entry that is removed again unless it was forgotten.
  struct TTemporaryEntry {
    TFileDescriptor directory;
    std::string name;
    ~TTemporaryEntry();
  };

  void OpenInPlace(const std::string& path);
  void TruncateInPlace(TFileDescriptor target, bool regular);
  // Creates the temporary file in `directory`; returns 0 or the errno of the failure.
  int CreateTemporary(const std::string& directory, mode_t mode);
  void TakeOwnerAndMode(uid_t uid, gid_t gid, mode_t mode);

  TTemporaryEntry temporary_;
  TFileDescriptor file_;
  std::string target_name_;  // inside temporary_.directory
  bool replaces_existing_ = false;
};

}  // namespace splitta::conversion
