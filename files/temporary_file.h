// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "files/system_calls.h"
#include "files/termination_signals.h"

namespace splitta::files {

// A new file in a directory that gets its name only when it is published, so that a failure or
// a signal part-way leaves nothing behind. It is made with O_TMPFILE, nameless until then, where
// the file system allows it; elsewhere under a hidden random name, which is removed again when
// the object goes away unpublished and when a signal ends the program. Every failure throws
// TFileError.
class TTemporaryFile {
 public:
  TTemporaryFile() = default;
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  // Makes the file, open for reading and writing, in the directory open on `directory_fd`,
  // which must stay open while this object lives. Its permission bits are `mode` less the
  // umask. A failure is an open step's.
  void Create(int directory_fd, mode_t mode);

  int Fd() const noexcept { return file_.Get(); }
  // Whether the file has a name at the moment.
  bool Named() const noexcept { return !name_.empty(); }

  // Gives a nameless file a hidden temporary name, which a nameless file needs before it can
  // replace another in one step, so that Publish() then does nothing but rename. A failure is a
  // write step's, as are those below.
  void NameTemporarily();
  // Gives the file the name `name` in its directory, in one step that replaces whatever had
  // that name. After a failure the file stays unpublished.
  void Publish(const std::string& name);
  // Gives the file the name `name` only if nothing has that name: kChangedMeanwhile when
  // something has. Where the file system can neither rename without replacing nor link (FAT
  // through FUSE), the name is claimed by an exclusive create, and the file renamed over the
  // claim.
  void PublishAsNew(const std::string& name);

  // Takes away the name the file may have, for a file that is only ever used through its
  // descriptor. The file lives on until it is closed.
  void Unname();

 private:
  // The steps of publishing, each returning 0 or the errno of its failure, which the public
  // calls above turn into TFileError once the step is known.
  int LinkUnnamed(const std::string& name) const;
  int RenameNotReplacing(const std::string& name) const;
  int RenameOverClaim(const std::string& name) const;

  TFileDescriptor file_;
  int directory_fd_ = -1;
  std::string name_;  // empty while the file has no name
  std::optional<TRemovalOnSignal> removal_;
};

}  // namespace splitta::files
